#!/usr/bin/env python3
"""Writes the shipped search engines: default/SearchEngine.xml$ (UTF-16LE with a byte-order mark,
as the program writes it). Each engine with a picture names the next cell of SearchEngine.bmp,
which the build draws from the icon theme (scripts/strip-icons.txt). Run from the top of the
source tree after changing the list."""
# title, first, last, encode (2: UTF-8), whether it has a picture
ENGINES = [
    ("Google", "https://www.google.co.jp/search?hl=ja&q=", "&ie=UTF-8&oe=UTF-8", 2, True),
    ("Yahoo! JAPAN", "https://search.yahoo.co.jp/search?p=", "&ei=UTF-8", 2, True),
    ("Bing", "https://www.bing.com/search?setlang=ja&q=", "", 2, True),
    ("-", "", "", 0, False),
    ("Wikipedia 日本語版", "https://ja.wikipedia.org/w/index.php?search=", "", 2, True),
    ("goo", "https://search.goo.ne.jp/web.jsp?MT=", "&IE=UTF-8", 2, True),
    ("英辞郎 on the WEB", "https://eow.alc.co.jp/search?q=", "", 2, True),
    ("-", "", "", 0, False),
    ("Amazon.co.jp", "https://www.amazon.co.jp/s?k=", "", 2, True),
    ("YouTube", "https://www.youtube.com/results?search_query=", "", 2, True),
    ("-", "", "", 0, False),
    ("まとめて検索 (Google, Yahoo! JAPAN, Bing)", "group:Google|Yahoo! JAPAN|Bing", "", 0, True),
]


def esc(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def main():
    lines = ['<?xml version="1.0" encoding="UTF-16" ?>', "<document>"]
    pictures = 0
    for title, first, last, encode, pictured in ENGINES:
        index = 0
        if pictured:
            index = pictures
            pictures += 1
        lines += ["  <item>",
                  f"    <title>{esc(title)}</title>",
                  f"    <first>{esc(first)}</first>",
                  f"    <last>{esc(last)}</last>",
                  "    <lock>0</lock>",
                  f"    <encode>{encode}</encode>",
                  "    <shortcut></shortcut>",
                  f"    <icon>{index}</icon>",
                  "  </item>"]
    lines.append("</document>")
    text = "\r\n".join(lines) + "\r\n"
    with open("default/SearchEngine.xml$", "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
