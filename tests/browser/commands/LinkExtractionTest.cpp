#include "browser/commands/LinkExtraction.h"

#include <gtest/gtest.h>

// Addresses in a text: each match once, in order; an unknown or misspelt scheme becomes http,
// the three known ones stay as written; a host needs a dot; a port and a path are kept; a blank
// ends an address.
TEST(LinkExtractionTest, ExtractURLs)
{
    struct TCase {
        const char* Text;
        QStringList URLs;
    };
    const TCase Cases[] = {
        {"http://127.0.0.1:8000/p\nhttp://127.0.0.1:8000/p\n", {QStringLiteral("http://127.0.0.1:8000/p")}},
        {"ttp://example.com/a", {QStringLiteral("http://example.com/a")}},
        {"HTTPS://Example.COM/x", {QStringLiteral("HTTPS://Example.COM/x")}},
        {"ftp://ftp.example.org/pub/", {QStringLiteral("ftp://ftp.example.org/pub/")}},
        {"xyz://a.example/b and ://bare.example/c",
         {QStringLiteral("http://a.example/b"), QStringLiteral("http://bare.example/c")}},
        {"first http://b.example/2 then http://a.example/1",
         {QStringLiteral("http://b.example/2"), QStringLiteral("http://a.example/1")}},
        {"http://localhost/ has no dot", {}},
        {"http://a.example/one two", {QStringLiteral("http://a.example/one")}},
        {"http://a.example/dir/page.html?q=1#f", {QStringLiteral("http://a.example/dir/page.html")}},
        {"mail me: someone@example.com", {}},
        {"", {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        QStringList List;
        ExtractURLs(QString::fromUtf8(C.Text), List);
        EXPECT_EQ(List, C.URLs);
    }
    // What the list holds already is not added again.
    QStringList List{QStringLiteral("http://a.example/1")};
    ExtractURLs(QStringLiteral("http://a.example/1 http://a.example/2"), List);
    EXPECT_EQ(List, (QStringList{QStringLiteral("http://a.example/1"), QStringLiteral("http://a.example/2")}));
}

// The links of a selection: images and e-mail addresses are left out, each address once.
TEST(LinkExtractionTest, CollectLink)
{
    struct TCase {
        const char* URL;
        const char* Text;
        bool Added;
    };
    const TCase Cases[] = {
        {"http://a.example/1", "one", true},
        {"http://a.example/1", "again", false},
        {"http://a.example/img.png", "<IMG>", false},
        {"mailto:someone@example.com", "mail", false},
        {"http://user@host.example/", "userinfo looks like mail", false},
        {"http://a.example/2", "<img>", true},
        {"http://a.example/3", "", true},
    };
    QStringList List;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.URL);
        EXPECT_EQ(CollectLink(List, QString::fromUtf8(C.URL), QString::fromUtf8(C.Text)), C.Added);
    }
    EXPECT_EQ(List, (QStringList{QStringLiteral("http://a.example/1"), QStringLiteral("http://a.example/2"),
                                 QStringLiteral("http://a.example/3")}));
}
