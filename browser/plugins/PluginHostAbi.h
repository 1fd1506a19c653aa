/*
 * The interface between Wendlarix and a plug-in. A plug-in author needs this header only; it
 * includes nothing of the program and compiles as C or C++.
 *
 * A plug-in is a shared library "NAME.so" in the folder "plugin" of the user's data folder.
 * Wendlarix loads it while its main window is created, and only when NAME.so is listed in the
 * options (the list section General.Plugins of the options file, one file name a line; empty
 * by default). A file is refused and never loaded when it or the plugin folder is not owned by
 * the user or may be written by its group or others, or when the file is a link. The folder
 * "plugin" may be a link to a folder elsewhere: it is the folder the link leads to that must be
 * the user's own and closed to others (as Trasklet takes its plugin folder). The enabled files
 * load in the order of their names with dlopen(path, RTLD_NOW | RTLD_LOCAL); a file that cannot
 * be loaded is logged and skipped. Plug-ins stay loaded until the window is destroyed.
 *
 * Every export and every host function is a plain C function (extern "C", default calling
 * convention). Every text is zero-terminated UTF-16 as char16_t (never wchar_t, which is 32 bits
 * wide on Linux). No exception may cross the boundary in either direction: the host answers
 * its failures with a nonzero code and the text of the failure through LastError.
 *
 * Threads: the host functions run on the program's window thread, the thread that calls
 * WendlarixPluginSetHost. A plug-in may call them from a thread of its own: the call is carried
 * to the window thread, runs there between the window's events, and the calling thread waits for
 * its answer, which is the same as on the window thread; LastError answers the calling thread's
 * own last call. So the window thread must never wait for a thread of the plug-in that calls the
 * host (in WendlarixPluginSetHost, say): that call would wait for ever. While the host unloads
 * the plug-ins, a call from another thread that has not begun running answers
 * WLX_PLUGIN_E_FAILED at once and does nothing, so a plug-in may stop and join its threads in
 * its library destructor.
 *
 * Export:
 *   WendlarixPluginSetHost  required. Called once after loading with the host's function table,
 *                           which stays valid while the plug-in is loaded. A library without
 *                           it announces no plug-in: it is unloaded again and gets no host.
 *                           The answer is 0; any other value is logged.
 */
#ifndef WENDLARIX_PLUGIN_HOST_ABI_H
#define WENDLARIX_PLUGIN_HOST_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* Answers of the host functions that can fail. */
#define WLX_PLUGIN_OK 0
#define WLX_PLUGIN_E_FAILED 1     /* the call raised; LastError has its text */
#define WLX_PLUGIN_E_NOTIMPL 2    /* the function is not implemented; LastError has its text */
#define WLX_PLUGIN_E_ARGUMENT 3   /* a null text where one is needed; LastError has its text */

typedef struct TWendlarixPluginHost {
    /* sizeof(TWendlarixPluginHost) of the host: functions past it do not exist. */
    uint32_t Size;
    /* Handed back as the first argument of every function. */
    void* Context;
    /* Not implemented: WLX_PLUGIN_E_NOTIMPL, "AddLogPage: no implement yet". */
    int (*AddLogPage)(void* Context, const char16_t* Text);
    /* Opens one page per line (lines end with LF or CR LF), as a second start does. */
    int (*OpenURLs)(void* Context, const char16_t* List);
    /* Opens URL in a new page; *PageID gets its page ID (0 when none was opened). */
    int (*NewBrowser)(void* Context, const char16_t* URL, int32_t* PageID);
    /* Not implemented: "RequestDock: no implement yet". */
    int (*RequestDock)(void* Context, void* Form, int32_t Where);
    /* The main window (an opaque handle; the same for the three form functions). */
    void* (*HostGetForm)(void* Context, void* Ignored);
    /* Does nothing. */
    int (*HostIgnoreText)(void* Context, const char16_t* Text);
    /* The data folder, ending with "/": copies it with its terminating zero into Buffer when
     * Capacity (in char16_t) is large enough and answers the count needed, zero included. */
    size_t (*GetDataFolder)(void* Context, char16_t* Buffer, size_t Capacity);
    /* Always 0. */
    int32_t (*HostReservedZero)(void* Context);
    void* (*HostGetFormEx)(void* Context, void* Ignored1, void* Ignored2);
    void* (*HostForm)(void* Context);
    /* Not implemented: "RegisterActionUnion: 未実装". */
    int (*RegisterActionUnion)(void* Context, void* Union);
    /* Does nothing. */
    int (*HostReservedPair)(void* Context, void* A, void* B);
    /* Not implemented: "UnregisterActionUnion: 未実装". */
    int (*UnregisterActionUnion)(void* Context, void* Union);
    /* A balloon of the tray icon; IconKind 0 none, 1 information, 2 warning, 3 error; the low
     * byte of Timeout is the seconds it shows. */
    int (*ShowBalloonHint)(void* Context, const char16_t* Title, const char16_t* Text, int32_t IconKind,
                           int32_t Timeout);
    /* The text of the failure of the last call of this host, empty when that call succeeded;
     * valid until the next call. */
    const char16_t* (*LastError)(void* Context);
} TWendlarixPluginHost;

typedef int (*TWendlarixPluginSetHostFunc)(const TWendlarixPluginHost* Host);

#define WENDLARIX_PLUGIN_SUFFIX ".so"
#define WENDLARIX_EXPORT_SET_HOST "WendlarixPluginSetHost"

#ifdef __cplusplus
}
#endif

#endif
