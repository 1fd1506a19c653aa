#include "browser/address/AddressBarMenu.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// The entries as "caption=kind:text" lines, submenus as "[caption" ... "]", separators "-".
void Describe(const std::vector<TAddressMenuEntry>& Entries, QStringList& Out)
{
    for (const TAddressMenuEntry& E : Entries) {
        if (E.Type == TAddressMenuEntry::etSeparator) {
            Out << QStringLiteral("-");
        } else if (E.Type == TAddressMenuEntry::etSubmenu) {
            Out << u'[' + E.Caption;
            Describe(E.Children, Out);
            Out << QStringLiteral("]");
        } else {
            const TAddressbarMenuCommand& C = E.Command;
            Out << QStringLiteral("%1=%2:%3%4%5%6%7")
                       .arg(E.Caption)
                       .arg(int(C.Kind))
                       .arg(C.Kind == akWendlarix ? QString::number(int(C.Builtin)) : C.Text)
                       .arg(C.Default ? QStringLiteral(" default") : QString())
                       .arg(C.Dollar ? QStringLiteral(" $") : QString())
                       .arg(C.Bang ? QStringLiteral(" !") : QString())
                       .arg(QString());
        }
    }
}

QStringList Read(const QByteArray& Bytes)
{
    QStringList Out;
    Describe(ParseAddressBarMenu(Bytes), Out);
    return Out;
}

}  // namespace

// Comments, separators, nested submenus, the signs of the caption and the three kinds of
// command; a stray "]" is skipped and the reading goes on; a line without "|" is a browser
// command with an empty template.
TEST(AddressBarMenuTest, ReadsItemsSubmenusAndSigns)
{
    const QByteArray File = "# comment\r\n"
                            "/ another\r\n"
                            "\r\n"
                            ">Search | wendlarix:SearchEngine\r\n"
                            "  $Here | http://h.example/?q={URL}  \r\n"
                            "!Bang|http://b.example/{URL}\r\n"
                            "-\r\n"
                            "[Outer\r\n"
                            "Echo | APPLICATION:/bin/echo {URL}\r\n"
                            "[Inner\r\n"
                            "Odd | wendlarix:NoSuchThing\r\n"
                            "]\r\n"
                            "Fav | WENDLARIX:searchfavorites\r\n"
                            "]\r\n"
                            "]\r\n"
                            "Caption only\r\n"
                            ">$Both | x{URL}\r\n";
    EXPECT_EQ(Read(File), (QStringList{"Search=3:1 default", "Here=1:http://h.example/?q={URL} $",
                                       "Bang=1:http://b.example/{URL} !", "-", "[Outer", "Echo=2:/bin/echo {URL}",
                                       "[Inner", "Odd=3:0", "]", "Fav=3:4", "]", "Caption only=1:", "Both=1:x{URL} default $"}));
    // Shift_JIS without a mark, and UTF-16LE behind its mark, read alike.
    EXPECT_EQ(Read("\x8C\x9F\x8D\xF5 | wendlarix:Reload\r\n"), QStringList{QStringLiteral("検索=3:5")});
    const QString Wide = QStringLiteral("検索 | wendlarix:Hilight\r\n");
    EXPECT_EQ(Read(QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(Wide.utf16()), Wide.size() * 2)),
              QStringList{QStringLiteral("検索=3:3")});
    // An unclosed submenu keeps what it holds; nesting stops at its bound.
    QByteArray Deep;
    for (int I = 0; I < AddressMenuMaxDepth + 4; ++I)
        Deep += "[m\n";
    Deep += "Leaf | x\n";
    std::vector<TAddressMenuEntry> E = ParseAddressBarMenu(Deep);
    int Depth = 0;
    while (!E.empty() && E.back().Type == TAddressMenuEntry::etSubmenu) {
        ++Depth;
        std::vector<TAddressMenuEntry> Next = E.back().Children;
        E = std::move(Next);
    }
    EXPECT_EQ(Depth, AddressMenuMaxDepth);
    ASSERT_FALSE(E.empty());
    EXPECT_EQ(E.back().Caption, QStringLiteral("Leaf"));
}

// The menu's items carry their commands; the default is found depth first in menu order.
TEST(AddressBarMenuTest, DefaultCommandIsTheFirstDepthFirst)
{
    QMenu Menu;
    BuildAddressBarMenu(&Menu, ParseAddressBarMenu("A | a\n[S\nB | b\n>C | c\n]\n>D | d\n"));
    ASSERT_TRUE(HasAddressMenuItems(&Menu));
    QAction* Default = FindDefaultCommand(&Menu);
    ASSERT_NE(Default, nullptr);
    EXPECT_EQ(Default->text(), QStringLiteral("C"));
    TAddressbarMenuCommand C;
    ASSERT_NE(CommandOfItem(Default, C), nullptr);
    EXPECT_EQ(C.Text, QStringLiteral("c"));
    EXPECT_EQ(Default->statusTip(), QStringLiteral("c"));
    EXPECT_EQ(CommandOfItem(Menu.actions().at(1), C), nullptr);  // the submenu's own item

    QMenu None;
    BuildAddressBarMenu(&None, ParseAddressBarMenu("A | a\n-\n"));
    EXPECT_EQ(FindDefaultCommand(&None), nullptr);
    QMenu Empty;
    EXPECT_FALSE(HasAddressMenuItems(&Empty));
}

// The address text goes into one argument whatever it holds; the program is never taken from
// it; the folders fill their macros; macro names match in exact case only.
TEST(AddressBarMenuTest, ApplicationCommandsKeepTheAddressInOneArgument)
{
    const TAddressMenuFolders F{QStringLiteral("/opt/w/"), QStringLiteral("/home/u/data/")};
    struct Case {
        const char* Template;
        const char* Address;
        const char* Program;
        QStringList Arguments;
    };
    const Case Cases[] = {
        {"/bin/echo {URL}", "a\" b", "/bin/echo", {"a\" b"}},
        {"/bin/echo {URL}", "x; rm -rf ~ $(id) `id` 'q'", "/bin/echo", {"x; rm -rf ~ $(id) `id` 'q'"}},
        {"\"/usr/bin/my tool\" -u \"{URL} and more\" {EXE_DIR}x {INI_DIR}", "a b", "/usr/bin/my tool",
         {"-u", "a b and more", "/opt/w/x", "/home/u/data/"}},
        {"{URL}", "/bin/sh", "", {}},
        {"{EXE_DIR}tool {url}", "u", "/opt/w/tool", {"{url}"}},
        {"", "u", "", {}},
    };
    for (const Case& C : Cases) {
        const TAddressMenuProgram P = ComposeApplicationCommand(QString::fromUtf8(C.Template), QString::fromUtf8(C.Address), F);
        EXPECT_EQ(P.Program, QString::fromUtf8(C.Program)) << C.Template;
        EXPECT_EQ(P.Arguments, C.Arguments) << C.Template;
    }
    EXPECT_EQ(ComposeAddressTemplate(QStringLiteral("http://s.example/?q={URL}&d={INI_DIR}{URL}"), QStringLiteral("a b"), F),
              QStringLiteral("http://s.example/?q=a b&d=/home/u/data/a b"));
}
