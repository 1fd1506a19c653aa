/*
 * The interface between Trasklet and a conversion plug-in. A plug-in author needs this header
 * only; it includes nothing of the program and compiles as C or C++.
 *
 * A plug-in is a shared library whose file name ends in ".bcp" and which lies in the "plugin"
 * folder beside the trasklet executable. Trasklet loads it by its absolute path with
 * dlopen(path, RTLD_NOW | RTLD_LOCAL) while it reads its information and again for each
 * conversion, and unloads it afterwards: a plug-in keeps no state between calls. The
 * information of each plug-in is read in a process of its own, so a plug-in that crashes there
 * is reported and left out of the list. A file is refused and never loaded when it or the
 * plugin folder is not owned by the user (or root) or may be written by its group or others,
 * and a symbolic link is refused when its target lies outside the plugin folder.
 *
 * Every export is a plain C function (extern "C", default calling convention). Every text is
 * zero-terminated UTF-16 as char16_t (never wchar_t, which is 32 bits wide on Linux).
 *
 * Exports:
 *   GetPluginInfo      required. The information text: at least three lines separated by CR LF,
 *                      CR, LF or U+2028. Line 0 "[]" says that the conversion to XBEL reads no
 *                      input files; lines 1 and 2 are kept with the entry. With fewer than
 *                      three lines the library is not listed.
 *   ConvertToXBEL      optional; present = the plug-in is offered for converting to XBEL.
 *   ConvertFromXBEL    optional; present = offered for converting from XBEL.
 *                      Input: the input file names, one per line, each line ended by CR LF, or
 *                      NULL when there are none. Output: the output folder, ending in "/".
 *                      Both are allocated by Trasklet and freed right after the call returns:
 *                      copy what you keep. The result is the message shown to the user after
 *                      the conversion, or NULL when no conversion was performed. A conversion
 *                      must not let an exception leave the function; Trasklet reports one that
 *                      does as a failed conversion, but a crash ends the program.
 *   ConvertFailed      optional. Called right after ConvertToXBEL or ConvertFromXBEL returned
 *                      a text, before the library is unloaded: nonzero says that the
 *                      conversion failed and the text is the reason (a missing input file,
 *                      an output folder that cannot be written). Trasklet then reports a
 *                      failure (exit status 147 from the command line), not a success.
 *   ConvertWarnings    optional. Called right after a conversion that returned a text and did
 *                      not fail: NULL, or what the user should know of a conversion that was
 *                      done all the same (an input file that seems cut short, and what was read
 *                      of it), one warning per line, freed like the result. Trasklet shows it
 *                      with the result in the window and writes each line to stderr from the
 *                      command line, where the exit status stays 0.
 *   GetPluginVersionInfo  optional. "Key=Value" lines (separated like the information text)
 *                      with the keys ProductName, FileVersion (four numbers, "1.0.1.0"),
 *                      CompanyName and FileDescription. The list shows
 *                      ProductName + "  v" + FileVersion without its last two characters.
 *   GetPluginIcon      optional. The bytes of a PNG or ICO picture (shown at 32 x 32) and their
 *                      count in *Size. The bytes stay owned by the plug-in and must stay valid
 *                      while it is loaded; Trasklet copies them before it unloads the library.
 *   FreeString         optional. Frees a text returned by GetPluginInfo, GetPluginVersionInfo,
 *                      ConvertToXBEL or ConvertFromXBEL. Without it Trasklet frees such texts
 *                      with free(), so they must then come from malloc().
 */
#ifndef TRASKLET_PLUGIN_ABI_H
#define TRASKLET_PLUGIN_ABI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

typedef char16_t* (*TGetPluginInfoFunc)(void);
typedef char16_t* (*TConvertFunc)(const char16_t* Input, const char16_t* Output);
typedef char16_t* (*TGetPluginVersionInfoFunc)(void);
typedef const unsigned char* (*TGetPluginIconFunc)(size_t* Size);
typedef void (*TFreeStringFunc)(char16_t* Text);
typedef int (*TConvertFailedFunc)(void);
typedef char16_t* (*TConvertWarningsFunc)(void);

#define TRASKLET_PLUGIN_SUFFIX ".bcp"
#define TRASKLET_EXPORT_GET_PLUGIN_INFO "GetPluginInfo"
#define TRASKLET_EXPORT_CONVERT_TO_XBEL "ConvertToXBEL"
#define TRASKLET_EXPORT_CONVERT_FROM_XBEL "ConvertFromXBEL"
#define TRASKLET_EXPORT_GET_PLUGIN_VERSION_INFO "GetPluginVersionInfo"
#define TRASKLET_EXPORT_GET_PLUGIN_ICON "GetPluginIcon"
#define TRASKLET_EXPORT_FREE_STRING "FreeString"
#define TRASKLET_EXPORT_CONVERT_FAILED "ConvertFailed"
#define TRASKLET_EXPORT_CONVERT_WARNINGS "ConvertWarnings"

#ifdef __cplusplus
}
#endif

#endif
