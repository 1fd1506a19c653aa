/*
 * Checks how an option set travels between memory and real files in throwaway folders: the options
 * file, the side files beside it, the shipped defaults and the form data. A typical test fills a
 * TFolders, passes the option set through Prepare, loads, changes something, saves, and then
 * compares the bytes on disk or loads them into a second set. TFolders points a process-wide
 * setting at its own defaults folder and one test swaps the process-wide proxy hook, so the tests
 * must not overlap within one process. TNoDacOverride makes a mode 000 file unreadable to root as
 * well.
 */
#include "settings/WendlarixOptions.h"

#include "platform/Classes.h"
#include "platform/DamagedFiles.h"

#include "support/StoreTesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <functional>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char* const SideFileNames[] = {"StartupURL.ini", "ExceptKillPopup.ini", "SecurityGroup.ini", "IgnoreTitle.ini",
                                     "IgnoreURL.ini",  "ProxyList.ini",       "UserAgent.ini",     "Forms.dat"};

// A file that cannot be opened gives a marker text, not an empty array, so a missing file does not
// pass for an empty one in the comparisons below.
QByteArray Read(const QString& Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

// A data folder and a folder of shipped defaults; the summary does not ask the desktop.
struct TFolders {
    TFolders()
    {
        // The trailing slash matters: the tests build paths by appending the file name straight to
        // Data or Defaults.
        Data = Dir.path() + u"/data/"_qs;
        Defaults = Dir.path() + u"/default/"_qs;
        QDir().mkpath(Data);
        QDir().mkpath(Defaults);
        // This setting outlives the object, so the destructor resets it. When two TFolders are
        // alive the later one decides, and its end clears the setting for both.
        SetDefaultFilesDir(Defaults);
    }
    ~TFolders() { SetDefaultFilesDir(QString()); }
    // Call this before LoadFromFile. Loading also reads Forms.dat, and the records in it open only
    // with the key they were saved with; two sets prepared here share one key and can read each
    // other's file.
    void Prepare(TWendlarixOptions& O)
    {
        O.Browser->FormDatas->SetKeyProvider(std::make_shared<TFixedFormDataKey>(QByteArray(32, 'k')));
        O.IsDefaultBrowser = [] { return false; };
    }
    // Declared first, so the directory exists before the constructor body builds paths in it; it
    // is deleted with its contents when the object goes.
    QTemporaryDir Dir;
    QString Data, Defaults;
};

// Root reads a mode 000 file anyway: the test drops the override from its effective set while
// it loads.
struct TNoDacOverride {
    // Capabilities belong to a thread, and the zeroed pid in Header means the calling one. The
    // files under test must therefore be read on the thread that created this object.
    TNoDacOverride()
    {
        // Version 3 splits its 64-bit sets over two structures of 32 bits, which is why Saved and
        // Less have two elements. The kernel would write past a single one.
        Header.version = _LINUX_CAPABILITY_VERSION_3;
        Active = ::syscall(SYS_capget, &Header, Saved) == 0;
        if (!Active)
            return;
        __user_cap_data_struct Less[2] = {Saved[0], Saved[1]};
        // Both capabilities let a process read past the file mode, so dropping one alone is not
        // enough. They are numbers 1 and 2, so both bits lie in the first element and the mask
        // clears 0x06. The permitted set is left as it was, which allows the destructor to raise
        // them again.
        Less[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // Active now means that the reduced set is in force; if either call failed there is
        // nothing to restore and the destructor does nothing.
        Active = ::syscall(SYS_capset, &Header, Less) == 0;
    }
    ~TNoDacOverride()
    {
        if (Active)
            ::syscall(SYS_capset, &Header, Saved);
    }
    __user_cap_header_struct Header{};
    __user_cap_data_struct Saved[2]{};
    bool Active = false;
};

}  // namespace

// Starts with an options file and defaults only, so the lists can come from nowhere but the
// defaults folder. The defaults are given both with and without a trailing $ in the name, and both
// as plain bytes and as UTF-16, to cover the accepted forms in one load.
TEST(WendlarixOptionsFilesTest, OnlyOptionsFileThenEverySideFileIsWritten)
{
    TFolders F;
    EXPECT_TRUE(WriteFileBytes(F.Data + u"Wendlarix.ini"_qs, "[Browser]\r\nMaxBrowserCount=7\r\n"));
    EXPECT_TRUE(WriteFileBytes(F.Defaults + u"IgnoreTitle.ini$"_qs, Utf16File(u"広告\r\n"_qs)));
    EXPECT_TRUE(WriteFileBytes(F.Defaults + u"UserAgent.ini$"_qs, "b\r\nA\r\nc\r\n"));
    // The last two entries differ only in case and count as one, so three lines load as two.
    EXPECT_TRUE(WriteFileBytes(F.Defaults + u"ExceptKillPopup.ini"_qs, Utf16File(u"b.example\r\nA.example\r\na.EXAMPLE\r\n"_qs)));
    // The options line comes back from the save as "Java, Sound": known names get their own
    // spelling and the unknown Foo is dropped.
    EXPECT_TRUE(WriteFileBytes(F.Defaults + u"SecurityGroup.ini$"_qs, "Title=Safe\r\nHint=no script\r\nOptions=Java, sound, Foo\r\n"));
    // Host and port are given apart here; the loaded record holds them joined as p:8080.
    EXPECT_TRUE(WriteFileBytes(F.Defaults + u"ProxyList.ini$"_qs, Utf16File(u"[Proxy]\r\nCount=1\r\nProxy0_Title=社内\r\nProxy0_HTTP=p\r\nHTTPPort=8080\r\n"_qs)));

    TWendlarixOptions O;
    F.Prepare(O);
    O.LoadFromFile(F.Data + u"Wendlarix.ini"_qs);
    EXPECT_EQ(O.Browser->GetInteger(OptionIndex::Browser::MaxBrowserCount), 7);
    EXPECT_EQ(O.Browser->IgnoreTitles.ToStringList(), QStringList{u"広告"_qs});
    EXPECT_EQ(O.Browser->UserAgents.ToStringList(), (QStringList{u"A"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(O.Browser->Security->ExceptKillPopup.Count(), 2);
    ASSERT_EQ(O.Browser->Security->SecurityGroups.Count(), 1);
    EXPECT_EQ(O.Browser->ProxyList->GetItem(0)->HTTP, u"p:8080");
    // The options file has no highlight section, so the five default colours stay.
    EXPECT_EQ(O.Color->GetCount(0), 5);
    O.Browser->FormDatas->FindOrAdd(u"http://form.example/"_qs)->Values.Add(u"secret-value"_qs);

    O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);
    for (const char* Name : SideFileNames)
        EXPECT_TRUE(QFile::exists(F.Data + QString::fromLatin1(Name))) << Name;
    // The default was plain bytes in the order b, A, c; the saved copy is UTF-16 and sorted.
    EXPECT_EQ(Read(F.Data + u"UserAgent.ini"_qs), Utf16File(u"A\r\nb\r\nc\r\n"_qs));
    // An empty list still makes a file, holding the byte order mark alone.
    EXPECT_EQ(Read(F.Data + u"StartupURL.ini"_qs), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(Read(F.Data + u"SecurityGroup.ini"_qs), Utf16File(u"Title=Safe\r\nHint=no script\r\nOptions=Java, Sound\r\n"_qs));
    EXPECT_TRUE(Read(F.Data + u"ProxyList.ini"_qs).startsWith(Utf16File(u"[Proxy]\r\n  Count=1\r\n"_qs)));
    EXPECT_TRUE(Read(F.Data + u"Forms.dat"_qs).startsWith(QByteArray("WFD\x0C\x03", 5)));
    // What the user typed into forms is readable by the user alone, also after the next save.
    for (int Save = 0; Save < 2; ++Save) {
        struct stat St{};
        // The mode is read at the top of the pass and the save runs at its end, so pass 0 checks
        // the first save and pass 1 checks the one that replaced an existing file. Masking with
        // 0777 strips the file type bits from st_mode.
        ASSERT_EQ(::stat(QFile::encodeName(F.Data + u"Forms.dat"_qs).constData(), &St), 0);
        EXPECT_EQ(St.st_mode & 0777, 0600u) << Save;
        O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);
    }
    // The shipped defaults are never written.
    EXPECT_EQ(Read(F.Defaults + u"UserAgent.ini$"_qs), QByteArray("b\r\nA\r\nc\r\n"));

    // From now on the data folder's copies are read.
    EXPECT_TRUE(WriteFileBytes(F.Data + u"UserAgent.ini"_qs, Utf16File(u"own\r\n"_qs)));
    TWendlarixOptions Again;
    F.Prepare(Again);
    Again.LoadFromFile(F.Data + u"Wendlarix.ini"_qs);
    // The default still lists three agents, so a single entry shows that the data folder's copy
    // replaces the default and is not merged with it.
    EXPECT_EQ(Again.Browser->UserAgents.ToStringList(), QStringList{u"own"_qs});
    ASSERT_EQ(Again.Browser->FormDatas->Count(), 1);
    EXPECT_EQ(Again.Browser->FormDatas->GetItem(0)->Values.Text(), u"secret-value\r\n");
}

// A side file that cannot be read keeps its content; the others still save.
TEST(WendlarixOptionsFilesTest, UnreadableSideFileIsNotOverwritten)
{
    TFolders F;
    const QString Ignore = F.Data + u"IgnoreURL.ini"_qs;
    const QByteArray Kept = Utf16File(u"http://keep.example/\r\n"_qs);
    EXPECT_TRUE(WriteFileBytes(Ignore, Kept));
    EXPECT_TRUE(WriteFileBytes(F.Data + u"IgnoreTitle.ini"_qs, Utf16File(u"old\r\n"_qs)));
    ASSERT_EQ(::chmod(QFile::encodeName(Ignore).constData(), 0), 0);
    // Covers leaving the test early, for instance by an exception from the load; the normal path
    // restores the mode itself and dismisses the guard.
    auto Restore = qScopeGuard([&] { ::chmod(QFile::encodeName(Ignore).constData(), 0600); });

    TWendlarixOptions O;
    F.Prepare(O);
    {
        // Only the load runs without the override. When root saves afterwards the file mode no
        // longer stands in the way, so the content survives because the set remembers the failed
        // load, as NotLoaded shows.
        TNoDacOverride NoOverride;
        O.LoadFromFile(F.Data + u"Wendlarix.ini"_qs);
    }
    EXPECT_EQ(O.Browser->IgnoreURLs.Count(), 0);
    EXPECT_TRUE(O.Browser->Files.NotLoaded(u"IgnoreURL.ini"_qs));
    O.Browser->IgnoreTitles.Add(u"new"_qs);
    O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);
    // The mode has to be back before Read, which would otherwise return its marker text.
    Restore.dismiss();
    ::chmod(QFile::encodeName(Ignore).constData(), 0600);
    EXPECT_EQ(Read(Ignore), Kept);
    EXPECT_EQ(Read(F.Data + u"IgnoreTitle.ini"_qs), Utf16File(u"old\r\nnew\r\n"_qs));
    EXPECT_TRUE(QFile::exists(F.Data + u"Wendlarix.ini"_qs));
}

// An options file that cannot be read still lets the side files load, and the error reaches the
// caller.
TEST(WendlarixOptionsFilesTest, UnreadableOptionsFileStillLoadsSideFiles)
{
    TFolders F;
    const QString Options = F.Data + u"Wendlarix.ini"_qs;
    EXPECT_TRUE(WriteFileBytes(Options, "[Browser]\r\nMaxBrowserCount=7\r\n"));
    EXPECT_TRUE(WriteFileBytes(F.Data + u"IgnoreURL.ini"_qs, Utf16File(u"http://keep.example/\r\n"_qs)));
    ASSERT_EQ(::chmod(QFile::encodeName(Options).constData(), 0), 0);
    auto Restore = qScopeGuard([&] { ::chmod(QFile::encodeName(Options).constData(), 0600); });
    TWendlarixOptions O;
    F.Prepare(O);
    {
        TNoDacOverride NoOverride;
        // The exception does not undo the load: the side lists read in the same call stay in the
        // set, as the check after the block shows.
        EXPECT_THROW(O.LoadFromFile(Options), Exception);
    }
    EXPECT_EQ(O.Browser->IgnoreURLs.ToStringList(), QStringList{u"http://keep.example/"_qs});
}

// Form data of another key is neither read nor replaced; a copy is kept as Forms.dat.bak.
TEST(WendlarixOptionsFilesTest, UndecipherableFormsFileIsKept)
{
    TFolders F;
    THTMLFormDataList Other;
    // Prepare uses a key of 'k' bytes, so this file is well formed but belongs to another key.
    Other.SetKeyProvider(std::make_shared<TFixedFormDataKey>(QByteArray(32, 'o')));
    Other.FindOrAdd(u"http://other/"_qs);
    Other.SaveToFile(F.Data + u"Forms.dat"_qs);
    const QByteArray Before = Read(F.Data + u"Forms.dat"_qs);

    TWendlarixOptions O;
    F.Prepare(O);
    O.LoadFromFile(F.Data + u"Wendlarix.ini"_qs);
    EXPECT_EQ(O.Browser->FormDatas->Count(), 0);
    O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);
    EXPECT_EQ(Read(F.Data + u"Forms.dat"_qs), Before);
    // The copy is checked only after load and save together, so the test does not fix which of the
    // two makes it.
    EXPECT_EQ(Read(F.Data + u"Forms.dat.bak"_qs), Before);
}

// A damaged Forms.dat loses nothing. One that gives no record is never written over, and the
// records of the session go into a file of their own; one with a damaged record among good
// ones is copied whole to Forms.dat.bad before the good records and the new one replace it.
TEST(WendlarixOptionsFilesTest, DamagedFormsFileLosesNothing)
{
    THTMLFormDataList Seed;
    // The same key as in Prepare, so a failed load below comes from the damage and not from the
    // key.
    Seed.SetKeyProvider(std::make_shared<TFixedFormDataKey>(QByteArray(32, 'k')));
    Seed.FindOrAdd(u"http://one.example/"_qs)->Values.Add(u"1"_qs);
    Seed.FindOrAdd(u"http://two.example/"_qs)->Values.Add(u"2"_qs);
    TMemoryStream S;
    Seed.SaveToStream(&S);
    const QByteArray Good = S.Bytes();

    // Failed means that no record could be read and the file must stay untouched; Kept is the
    // number of records the load must still deliver.
    struct Case { const char* Name; QByteArray Bytes; bool Failed; int Kept; };
    const QByteArray Head = Good.left(5);
    // The bytes start with a head of 5, a count of 4 and the first record's length of 4, low byte
    // first. The first case replaces bytes 5 to 12 and resumes at 13; the second replaces only the
    // count, with -2, and resumes at 9. Cutting at 20 leaves 7 bytes of the first record. The
    // explicit lengths are needed because the literals contain NUL bytes.
    const Case Cases[] = {
        {"first length 0x7FFFFFFF", Head + QByteArray("\x02\x00\x00\x00\xFF\xFF\xFF\x7F", 8) + Good.mid(13), true, 0},
        {"negative count", Head + QByteArray("\xFE\xFF\xFF\xFF", 4) + Good.mid(9), true, 0},
        {"cut inside the first record", Good.left(20), true, 0},
        {"second record cut", Good.left(Good.size() - 5), false, 1},
    };
    for (const Case& K : Cases) {
        TFolders F;
        const QString Forms = F.Data + u"Forms.dat"_qs;
        EXPECT_TRUE(WriteFileBytes(Forms, K.Bytes));
        TWendlarixOptions O;
        F.Prepare(O);
        O.LoadFromFile(F.Data + u"Wendlarix.ini"_qs);
        EXPECT_EQ(O.Browser->FormDatas->Count(), K.Kept) << K.Name;
        O.Browser->FormDatas->FindOrAdd(u"http://new.example/"_qs)->Values.Add(u"new"_qs);
        O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);
        O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);  // a second save of the session keeps it so

        THTMLFormDataList Back;
        Back.SetKeyProvider(std::make_shared<TFixedFormDataKey>(QByteArray(32, 'k')));
        const QStringList Apart = QDir(F.Data).entryList({u"Forms-*.dat"_qs}, QDir::Files);
        if (K.Failed) {
            EXPECT_EQ(Read(Forms), K.Bytes) << K.Name;
            // Two saves have run, so a single file shows that the second reused the name chosen by
            // the first.
            ASSERT_EQ(Apart.size(), 1) << K.Name << Apart.join(u' ').toStdString();
            Back.LoadFromFile(F.Data + Apart[0]);
            ASSERT_EQ(Back.Count(), 1) << K.Name;
            EXPECT_EQ(Back.GetItem(0)->URL, u"http://new.example/") << K.Name;
        } else {
            EXPECT_TRUE(Apart.isEmpty()) << K.Name;
            EXPECT_EQ(Read(Forms + u".bad"_qs), K.Bytes) << K.Name;
            // The second save finds a clean file of its own making and must not set aside another
            // copy.
            EXPECT_FALSE(QFile::exists(Forms + u"-2.bad"_qs)) << K.Name;
            Back.LoadFromFile(Forms);
            EXPECT_FALSE(Back.LoadDamaged()) << K.Name;
            ASSERT_EQ(Back.Count(), 2) << K.Name;
            // The new record was added last yet stands first, so records are not kept in the order
            // of adding.
            EXPECT_EQ(Back.GetItem(0)->URL, u"http://new.example/") << K.Name;
            EXPECT_EQ(Back.GetItem(1)->URL, u"http://one.example/") << K.Name;
        }
    }
}

// A side file that loads but did not read cleanly (cut short, a NUL inside, random bytes) is
// copied aside whole before the save that replaces it, once, and the saved file reads cleanly;
// one its reader refuses stays as it is; an empty file is saved over without a copy.
TEST(WendlarixOptionsFilesTest, DamagedSideFileIsKeptAsideBeforeTheNextSave)
{
    // The files as a session with entries in every list leaves them.
    TFolders Seed;
    EXPECT_TRUE(WriteFileBytes(Seed.Defaults + u"SecurityGroup.ini$"_qs, "Title=Safe\r\nHint=no script\r\nOptions=Java, sound\r\n"));
    EXPECT_TRUE(WriteFileBytes(Seed.Defaults + u"ProxyList.ini$"_qs, Utf16File(u"[Proxy]\r\nCount=1\r\nProxy0_Title=社内\r\nProxy0_HTTP=p:8080\r\n"_qs)));
    {
        TWendlarixOptions O;
        Seed.Prepare(O);
        O.LoadFromFile(Seed.Data + u"Wendlarix.ini"_qs);
        O.Browser->SetInteger(OptionIndex::Browser::MaxBrowserCount, 7);
        // The added entries give the list files enough text for a cut or an insertion at the
        // middle to hit real content.
        for (int I = 0; I < 6; ++I) {
            O.Startup->StartupURLs.Add(u"http://start%1.example/"_qs.arg(I));
            O.Browser->Security->ExceptKillPopup.Add(u"popup%1.example"_qs.arg(I));
            O.Browser->IgnoreTitles.Add(u"広告%1"_qs.arg(I));
            O.Browser->IgnoreURLs.Add(u"http://ignore%1.example/"_qs.arg(I));
            O.Browser->UserAgents.Add(u"Agent/%1"_qs.arg(I));
        }
        O.SaveToFile(Seed.Data + u"Wendlarix.ini"_qs);
    }
    const QStringList Names = {u"Wendlarix.ini"_qs, u"StartupURL.ini"_qs, u"ExceptKillPopup.ini"_qs,
                               u"SecurityGroup.ini"_qs, u"IgnoreTitle.ini"_qs, u"IgnoreURL.ini"_qs,
                               u"ProxyList.ini"_qs, u"UserAgent.ini"_qs};
    struct TDamage {
        const char* Name;
        std::function<QByteArray(const QByteArray&)> Apply;
    };
    // The cut keeps an odd number of bytes, such as 51 of 100, which splits a UTF-16 unit in two.
    // The NULs go in at an even offset, 50 for 102 bytes, and are two whole units long, so the
    // text behind them stays aligned.
    const TDamage Damages[] = {
        {"cut at half", [](const QByteArray& B) { return B.left(B.size() / 2 | 1); }},
        {"NUL inside", [](const QByteArray& B) { QByteArray D = B; D.insert(B.size() / 2 & ~1, QByteArray(4, '\0')); return D; }},
        {"random bytes", [](const QByteArray& B) {
             QByteArray D(B.size() + 40, '\0');
             // The bytes follow a fixed formula, 7, 138, 16 and so on, so a failure repeats
             // exactly. The values end at 252, so 0xFF and 0xFE do not occur.
             for (qsizetype I = 0; I < D.size(); ++I)
                 D[I] = char((I * 131 + 7) % 253);
             return D;
         }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
    };
    for (const QString& Name : Names) {
        const QByteArray Good = Read(Seed.Data + Name);
        ASSERT_GT(Good.size(), 8) << Name.toStdString();
        for (const TDamage& D : Damages) {
            const std::string What = Name.toStdString() + ", " + D.Name;
            TFolders F;
            // The other files stay intact, so what a run finds comes from the one damaged file.
            for (const QString& Other : Names)
                QFile::copy(Seed.Data + Other, F.Data + Other);
            const QString File = F.Data + Name;
            const QByteArray Damaged = D.Apply(Good);
            QFile::remove(File);
            EXPECT_TRUE(WriteFileBytes(File, Damaged));
            // The log names a damaged file once per load, however many layers read it.
            static QStringList* Noted = nullptr;
            QStringList NotedLines;
            Noted = &NotedLines;
            // The handler is a plain function pointer, so the lambda cannot capture; it reaches
            // the list of this round through the static pointer. Other messages are dropped until
            // the old handler is back.
            const QtMessageHandler OldLog = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& M) {
                if (Noted && M.startsWith(u"did not read cleanly:"_qs))
                    Noted->append(M);
            });
            // The second session loads what the first one saved; a copy made in each session would
            // show up as a second .bad file.
            for (int Session = 0; Session < 2; ++Session) {
                TWendlarixOptions O;
                F.Prepare(O);
                try {
                    O.LoadFromFile(F.Data + u"Wendlarix.ini"_qs);
                } catch (const Exception&) {
                }
                if (Session == 0) {
                    // The path is matched with the space after it so that longer file names do not
                    // count. No line at all is accepted as well.
                    EXPECT_LE(NotedLines.filter(File + u' ').size(), 1) << What << ": " << NotedLines.join(u'\n').toStdString();
                    // Collecting ends here, before NotedLines goes out of scope, so the static
                    // pointer is not left dangling.
                    Noted = nullptr;
                }
                O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);
            }
            qInstallMessageHandler(OldLog);
            const QStringList Copies = QDir(F.Data).entryList({Name + u"*.bad"_qs}, QDir::Files);
            if (Damaged.isEmpty()) {
                EXPECT_TRUE(Copies.isEmpty()) << What;
                continue;
            }
            // A file its reader refuses is not written at all; any other is kept aside.
            if (Read(File) == Damaged) {
                EXPECT_TRUE(Copies.isEmpty()) << What;
                continue;
            }
            EXPECT_EQ(Copies, QStringList{Name + u".bad"_qs}) << What;
            EXPECT_EQ(Read(F.Data + Name + u".bad"_qs), Damaged) << What;
            EXPECT_TRUE(TextFileDamage(Read(File)).isEmpty()) << What;
        }
    }
}

// Covers values that need help from outside the files: action names resolved through FindAction,
// and the selected proxy handed to SetProcessProxy.
TEST(WendlarixOptionsFilesTest, MouseActionsHighlightsAndProxySelection)
{
    TFolders F;
    QObject Window;
    auto* Tab = new QAction(&Window);
    Tab->setObjectName(u"actionBrowserTabBack"_qs);
    auto* NotAction = new QObject(&Window);
    NotAction->setObjectName(u"menuFile"_qs);
    EXPECT_TRUE(WriteFileBytes(F.Data + u"Wendlarix.ini"_qs,
          "[Browser.Mouse.Actions]\r\nmaWheelClick=menuFile\r\nma4thClick=actionBrowserTabBack\r\n"
          "[Browser]\r\nProxySameAsInternetOption=False\r\n<BrowserHighlight>\r\n"));
    EXPECT_TRUE(WriteFileBytes(F.Data + u"ProxyList.ini"_qs, Utf16File(u"[Proxy]\r\nCount=1\r\nCurrent=社内\r\nProxy0_Title=社内\r\nProxy0_HTTP=p:1\r\n"_qs)));
    std::vector<QString> Applied;
    SetProcessProxy = [&](const TProxySettings& S) { Applied.push_back(S.Text); };
    // The recorder refers to the local Applied, so it has to be gone before the test ends. The
    // guard is declared after Applied and therefore runs before Applied is destroyed.
    auto Reset = qScopeGuard([] { SetProcessProxy = ApplyProcessProxy; });

    TWendlarixOptions O;
    F.Prepare(O);
    // Set before loading, because the load turns stored names into actions. menuFile does exist
    // but is no QAction, so the cast gives null and the entry ends up without an action.
    O.Browser->Mouse->FindAction = [&](const QString& Name) {
        return qobject_cast<QAction*>(Window.findChild<QObject*>(Name));
    };
    O.LoadFromFile(F.Data + u"Wendlarix.ini"_qs);
    EXPECT_EQ(O.Browser->Mouse->GetAction(maWheelClick), nullptr);
    EXPECT_EQ(O.Browser->Mouse->GetAction(ma4thClick), Tab);
    // The file holds the highlight section with no lines, and loading still gives the five
    // defaults.
    EXPECT_EQ(O.Color->GetCount(0), 5);
    EXPECT_EQ(Applied, std::vector<QString>{u"p:1"_qs});
    O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);
    O.Tree()->SelectSection(u"Browser.Mouse.Actions"_qs);
    // The fallback x tells an empty value from a missing key: the unresolved name was saved as an
    // empty entry.
    EXPECT_EQ(O.Tree()->ReadString(u"maWheelClick"_qs, u"x"_qs), u"");
    EXPECT_EQ(O.Tree()->ReadString(u"ma4thClick"_qs, u"x"_qs), u"actionBrowserTabBack");

    // With the internet option on, loading leaves the process proxy alone.
    Applied.clear();
    O.Browser->SetBoolean(OptionIndex::Browser::ProxySameAsInternetOption, true);
    O.SaveToFile(F.Data + u"Wendlarix.ini"_qs);
    TWendlarixOptions P;
    F.Prepare(P);
    P.LoadFromFile(F.Data + u"Wendlarix.ini"_qs);
    EXPECT_TRUE(Applied.empty());
}

TEST(WendlarixOptionsFilesTest, Summary)
{
    TWendlarixOptions O;
    O.IsDefaultBrowser = [] { return true; };
    QString Text;
    O.GetSummary(Text);
    EXPECT_EQ(Text, u"* マウスジェスチャー: [ 有効 ]\r\n* プロキシ: [ インターネットオプション ]\r\n"
                    u"* ターゲット名の解決: [ 無効 ]\r\n* UserAgent: [ デフォルト ]\r\n"
                    u"* デフォルトセキュリティ: [ S---I-- ]\r\n* デフォルトブラウザ: [ 有効 ]\r\n"
                    u"* ポップアップ広告のブロック: [ 有効 ]\r\n* サイレントモード: [ 無効 ]\r\n"
                    u"* ダイアログの抑制: [ 有効 ]\r\n* FavIcon のダウンロード: [ 有効 ]\r\n"
                    u"* FavIcon の減色: [ 有効 ]\r\n* Google PageRank [ 無効 ]\r\n"_qs);
    O.Browser->SetBoolean(OptionIndex::Browser::ProxySameAsInternetOption, false);
    O.Browser->SetString(OptionIndex::Browser::UserAgent, u"Custom/1.0"_qs);
    O.GetSummary(Text);
    EXPECT_TRUE(Text.contains(u"* プロキシ: [ ダイレクトに接続 ]\r\n"_qs));
    EXPECT_TRUE(Text.contains(u"* UserAgent: [ カスタム ]\r\n"_qs));
    // The list has no record of this name; a non-empty Current is enough for the summary to call
    // the proxy user-defined.
    O.Browser->ProxyList->Current = u"x"_qs;
    O.GetSummary(Text);
    EXPECT_TRUE(Text.contains(u"* プロキシ: [ ユーザー定義 ]\r\n"_qs));
}
