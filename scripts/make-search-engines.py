#!/usr/bin/env python3
"""Writes the shipped search engines: default/SearchEngine.xml$ (UTF-16LE with a byte-order mark,
as the program writes it). Each engine with a picture names the next cell of SearchEngine.bmp,
which the build draws from the icon theme (scripts/strip-icons.txt). Run from the top of the
source tree after changing the list."""
# title, first, last, encode (2: UTF-8), whether it has a picture, a letter once drawn on it
ENGINES = [
    ("Google", "https://www.google.co.jp/search?hl=ja&q=", "&ie=UTF-8&oe=UTF-8", 2, (0x42, 0x85, 0xF4), "G"),
    ("Yahoo! JAPAN", "https://search.yahoo.co.jp/search?p=", "&ei=UTF-8", 2, (0xFF, 0x00, 0x33), "Y"),
    ("Bing", "https://www.bing.com/search?setlang=ja&q=", "", 2, (0x00, 0x80, 0x80), "B"),
    ("-", "", "", 0, None, None),
    ("Wikipedia 日本語版", "https://ja.wikipedia.org/w/index.php?search=", "", 2, (0x60, 0x60, 0x60), "W"),
    ("goo", "https://search.goo.ne.jp/web.jsp?MT=", "&IE=UTF-8", 2, (0x00, 0x66, 0xCC), "g"),
    ("英辞郎 on the WEB", "https://eow.alc.co.jp/search?q=", "", 2, (0x2E, 0x8B, 0x57), "E"),
    ("-", "", "", 0, None, None),
    ("Amazon.co.jp", "https://www.amazon.co.jp/s?k=", "", 2, (0xFF, 0x99, 0x00), "a"),
    ("YouTube", "https://www.youtube.com/results?search_query=", "", 2, (0xE0, 0x00, 0x00), ">"),
    ("-", "", "", 0, None, None),
    ("まとめて検索 (Google, Yahoo! JAPAN, Bing)", "group:Google|Yahoo! JAPAN|Bing", "", 0, (0x80, 0x40, 0xA0), "S"),
]

def esc(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def main():
    lines = ['<?xml version="1.0" encoding="UTF-16" ?>', "<document>"]
    pictures = 0
    for title, first, last, encode, colour, _ in ENGINES:
        index = 0
        if colour:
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
