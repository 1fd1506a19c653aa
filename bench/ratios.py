#!/usr/bin/env python3
"""Every benchmark of wlx_bench beside its baseline, in one table.

Runs the benchmark executable with JSON output and repetitions (or reads such output saved
before), pairs each benchmark with the baseline it runs beside, and prints one Markdown table:
the median wall time of both sides, the ratio of the medians, the range of the ratio over the
repetitions (repetition i of one side over repetition i of the other), and the goal where one
is set. A benchmark that takes its size as an argument gets one row per size, and a second table
shows how its time grows with the size. Benchmarks that belong to no pair are listed by name
under the table, so nothing goes missing silently; a row with a goal whose benchmarks (or
either of them) are not in the run, though the filter asks for them, is printed as missing. The first line gives the date, the machine's
load average before and after the run, its processor count and the repetitions.

    bench/ratios.py [--bench build-bench/wlx_bench] [--repetitions 3] [--filter REGEX]
                    [--json saved.json] [--save out.json] [--clock real|cpu] [--interleave]

--filter is handed to --benchmark_filter (a baseline is not run unless the filter takes it too).
--interleave runs the repetitions of all benchmarks in a random order, so that a change of the
machine's load during the run falls on both sides of a pair alike; by default each benchmark's
repetitions run one after another, since in one process a benchmark also meets the heap and the
caches the one before it left (a run of the full set interleaved read the bookmark menu's and
the tree view's pairs up to 1.9 x where a run in order on the same quiet machine read 1.0-1.2 x).
With --json nothing runs; the file is the output of an earlier --save (or of
wlx_bench --benchmark_format=json --benchmark_repetitions=N).
"""

import argparse
import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

# (what is measured, ours, baseline, goal, what the baseline does). A name with {n} takes every
# size the run has; a pair of counters of one benchmark is written "Benchmark:Counter". The last
# field says what the baseline does beside ours, and whether that is the same work: a goal is set
# only where it is, or where the row says what the difference is.
PAIRS = [
    ("tree view: N/5 inserts at the front of N shown rows", "BM_TreeViewFrontInserts<TOurs>/{n}",
     "BM_TreeViewFrontInserts<TBaseline>/{n}", 1.5,
     "QStandardItemModel in a plain QTreeView: insertRow(0) of a new item each time, then the layout "
     "and the first page painted, as ours"),
    ("tree view: sort N shown rows", "BM_TreeViewSort<TOurs>/{n}", "BM_TreeViewSort<TBaseline>/{n}", None,
     "QStandardItemModel::sort of the same rows in a plain QTreeView, up to the painted first page"),
    ("bookmark menu: first level of a file of N bookmarks (the floor: QMenus with the same per-item work)",
     "BM_BookmarkMenuFirstLevel/{n}", "BM_QMenuFloorFirstLevel/{n}", 1.0,
     "plain QMenus with the work every item needs: an action with its connection, the caption cut to "
     "the menu's width by the font's elidedText (ours lays out only the captions that may not fit), "
     "the address as status and tool tip, a submenu object per folder; run with the "
     "same bookmark file loaded beside it, as ours (its tree in the heap makes every allocation of the "
     "items dearer; the floor used to run with the file freed)"),
    ("bookmark menu: open a folder of 50 folders, then one of 50 bookmarks (the floor: same per-item work)",
     "BM_BookmarkMenuOpenFolder/{n}", "BM_QMenuFloorOpenFolder/{n}", 1.0, "as the row above"),
    ("bookmark menu: first level (plain QMenus holding text only)", "BM_BookmarkMenuFirstLevel/{n}",
     "BM_QMenuBaselineFirstLevel/{n}", None,
     "text-only QMenu items, no connection, no cut caption, no tips: less work than any menu item "
     "needs, for information"),
    ("bookmark menu: open a folder (plain QMenus holding text only)", "BM_BookmarkMenuOpenFolder/{n}",
     "BM_QMenuBaselineOpenFolder/{n}", None, "as the row above"),
    ("own HTTP client: loopback GET of 20 MB, plain (libcurl in the same process, into a sink)",
     "BM_HTTPClientPlain", "BM_CurlPlain", 1.1,
     "libcurl easy handle, a new connection per fetch, the body to a write callback that drops it; "
     "ours writes to a stream that drops it; no process start on either side"),
    ("own HTTP client: loopback GET of 20 MB, gzip (libcurl decoding gzip, into a sink)", "BM_HTTPClientGzip",
     "BM_CurlGzip", 1.1, "as the row above, with CURLOPT_ACCEPT_ENCODING gzip: both decode"),
    ("own HTTP client: the plain GET kept in a memory stream (libcurl into a sink)", "BM_HTTPClientPlainToMemory",
     "BM_CurlPlain", None, "ours keeps the 20 MB, libcurl drops them: the cost of keeping the body"),
    ("tree: sort N children (std::sort of a vector)", "BM_TreeSortChildren/{n}", "BM_PlainSort/{n}", 1.5,
     "std::sort of the same keys (the same random numbers) in a vector of 40-byte records by value, the "
     "key inline: the same work but for the order of equal keys, which std::sort need not keep (a "
     "std::stable_sort of those records takes several times as long). Both sides start each round from "
     "the order of the round before, the other direction, as a second click on a column header does, "
     "which std::sort meets at its best; ours is stable, reads each node once for its key, sees from the "
     "keys that the order is turned round and turns the list of node pointers round in place (any other "
     "order goes through a radix sort of the keys)"),
    ("tree: sort N children by the compare alone (std::sort of a vector)", "BM_TreeSortChildrenByCompare/{n}",
     "BM_PlainSort/{n}", None, "as the row above; ours is given no key, so every compare reads two nodes"),
    ("tree: sort N children (std::stable_sort of the node pointers, same compare)",
     "BM_TreeSortChildren/{n}", "BM_NodePointerSort/{n}", None,
     "std::stable_sort of a vector of the same node pointers through the node compare"),
    ("tree: sort N children (std::stable_sort of pointers to node-sized records, key read inline)",
     "BM_TreeSortChildren/{n}", "BM_PlainPointerStableSort/{n}", None,
     "std::stable_sort of pointers to records of a node's size, key read inline"),
    ("tree: build 200,000 nodes", "BM_TreeBuild", "BM_PlainBuild", None,
     "a std::vector of structs with the same fields"),
    ("tree: save 200,000 nodes to the binary stream", "BM_TreeSave", "BM_PlainWrite", None,
     "the same fields in the same encoding to the same memory stream"),
    ("tree: load 200,000 nodes from the binary stream", "BM_TreeLoad", "BM_PlainRead", None,
     "the same fields read back into the vector of structs"),
    ("history: record N visits as a finished page does, and save (QHash + QDataStream file)",
     "BM_HistoryRecordVisitsAndSave/{n}", "BM_HistoryRecordVisitsAndSaveBaselineQHash/{n}", 1.5,
     "QHash insert of each address with its time (UTC milliseconds), then QDataStream of the same "
     "fields to a QSaveFile in the same folder (a file of the same size, committed the same way). Ours "
     "does more: it keeps the addresses in the order the file needs with their letter case folded, "
     "answers the index of each visit, takes the local time, and before the save looks for a damaged "
     "old file and for temporaries a cut-off save left"),
    ("history: AddVisit of N addresses (QMap insert, the same clock)", "BM_HistoryAddVisit/{n}",
     "BM_HistoryAddVisitBaselineQMap/{n}", 1.5,
     "QMap keyed by the case-folded address, each visit reading the same clock (Now) and filling the "
     "same record"),
    ("history: History.dat save and load (QDataStream)", "BM_HistorySaveLoad", "BM_HistorySaveLoadBaselineQDataStream",
     None, "QDataStream writing and reading the same fields in memory"),
    ("history view: show", "BM_HistoryViewShow<TOurs>", "BM_HistoryViewShow<TBaseline>", None,
     "a QStandardItemModel of the same rows (a parent per day, six text columns) in a plain QTreeView"),
    ("history view: show and scroll to the end", "BM_HistoryViewShowAndScrollToEnd<TOurs>",
     "BM_HistoryViewShowAndScrollToEnd<TBaseline>", None, "as the row above, every day expanded, scrolled page by page to the end, each page painted"),
    ("virtual tree: show 100,000 rows", "BM_VirtualTreeShow<TOurs>", "BM_VirtualTreeShow<TBaseline>", 1.5,
     "a QStandardItemModel holding the same rows and texts in a plain QTreeView, offscreen"),
    ("virtual tree: fill and show", "BM_VirtualTreeSetUp<TOurs>", "BM_VirtualTreeSetUp<TBaseline>", None,
     "as the row above, the model filled too"),
    ("virtual tree: expand all", "BM_VirtualTreeExpandAll<TOurs>", "BM_VirtualTreeExpandAll<TBaseline>", None,
     "the same plain QTreeView expanding every row"),
    ("virtual tree: scroll top to bottom", "BM_VirtualTreeScroll<TOurs>", "BM_VirtualTreeScroll<TBaseline>", None,
     "the same plain QTreeView scrolled top to bottom page by page, each page painted"),
    ("address box: fill from 10,000 typed addresses (the floor: QStringListModel with the box's trim and repeat check)",
     "BM_AddressBoxFill", "BM_QStringListModelRepeatCheckFill", 1.0,
     "the same bytes split into lines, each trimmed, empty and overlong ones skipped, repeats dropped "
     "through a QSet, into a QStringListModel: the work the box must do"),
    ("address box: type an address key by key with 10,000 typed addresses, each key's list painted (QComboBox + QCompleter)",
     "BM_AddressBoxTyping", "BM_QComboBoxBaselineTyping", 1.1,
     "an editable QComboBox over a QStringListModel of the same addresses with a QCompleter matching "
     "anywhere, case-insensitive, in a popup, the same keys sent to its line edit; the box also draws "
     "each row's icon"),
    ("address box: fill (a plain QStringListModel)", "BM_AddressBoxFill", "BM_QStringListModelBaselineFill", None,
     "the lines split into a QStringListModel with no trim and no repeat check, for information"),
    ("address box: incremental match (QCompleter)", "BM_AddressBoxIncrementalMatch",
     "BM_QCompleterBaselineIncrementalMatch", None, "a QCompleter over the plain model, matching anywhere"),
    ("XBEL: save N bookmarks to a file (KBookmarks saveAs)", "BM_BookmarkXBELSaveFile/{n}",
     "BM_KBookmarksXBELSaveFile/{n}", 1.0, "KDE's bookmark library saving the same document (its own process)"),
    ("XBEL: read a file of N bookmarks as the start does (KBookmarkManager reading it)", "BM_BookmarkXBELReadFile/{n}",
     "BM_KBookmarksXBELReadFile/{n}", 1.0,
     "KDE's bookmark library reading the same file into its document, a manager of its own each time (its own "
     "process; the copy of the file it reads is made before its clock starts); ours reads the file's bytes and "
     "builds the bookmark tree, as the start's thread does"),
    ("XBEL: read a file of N bookmarks as the start does (a bare QXmlStreamReader pass over the file)",
     "BM_BookmarkXBELReadFile/{n}", "BM_BookmarkXBELScanFile/{n}", 2.0,
     "the file's bytes read and passed over by QXmlStreamReader, every element, attribute value and text taken "
     "as a QString, nothing built: the floor of any reader"),
    ("XBEL: save N bookmarks to memory (QXmlStreamReader scan)", "BM_BookmarkXBELSave/{n}", "BM_BookmarkXBELScan/{n}",
     None, "a read-only scan of the document: a scale, not the same work"),
    ("XBEL: load N bookmarks (QXmlStreamReader scan)", "BM_BookmarkXBELLoad/{n}", "BM_BookmarkXBELScan/{n}", None,
     "a scan that builds nothing: the floor of any load"),
    ("XBEL: load the saved file (QXmlStreamReader scan)", "BM_BookmarkXBELLoadSavedFile/{n}",
     "BM_BookmarkXBELScan/{n}", None, "as the row above"),
    ("XBEL: load beside a scan in each iteration", "BM_BookmarkXBELLoadPerScan/{n}:LoadMs",
     "BM_BookmarkXBELLoadPerScan/{n}:ScanMs", None, "the scan, timed in the same iteration"),
    ("XML tree: load an XBEL file (QXmlStreamReader scan)", "BM_XBELXMLTreeLoad", "BM_XBELQXmlStreamReaderScan", None,
     "a scan that builds nothing"),
    ("XML tree: load beside a scan in each iteration", "BM_XBELXMLTreeLoadPerScan:LoadMs",
     "BM_XBELXMLTreeLoadPerScan:ScanMs", None, "the scan, timed in the same iteration"),
    ("XML tree: load a 20 MB store (QXmlStreamReader scan)", "BM_XMLTreeLoad", "BM_QXmlStreamReaderScan", None,
     "a scan that builds nothing"),
    ("Trasklet -x: 100,000 bookmarks from HTML to XBEL (xmllint --html --output)", "BM_TraskletAgainstXmllint:ToXBELMs",
     "BM_TraskletAgainstXmllint:XmllintHtmlMs", 1.0,
     "xmllint reading the same bookmark HTML into a tree and writing it out again, its own process as "
     "Trasklet's; Trasklet reads the file into its bookmark tree and writes XBEL"),
    ("Trasklet -x: peak memory (MiB, xmllint --html --output)", "BM_TraskletAgainstXmllint:ToXBELPeakMiB",
     "BM_TraskletAgainstXmllint:XmllintHtmlPeakMiB", 1.5, "the peak resident set of each process"),
    ("Trasklet -b: 100,000 bookmarks from XBEL to HTML (xmllint --output)", "BM_TraskletAgainstXmllint:FromXBELMs",
     "BM_TraskletAgainstXmllint:XmllintXmlMs", 1.0,
     "xmllint reading the XBEL that Trasklet wrote into a tree and writing it out again"),
    ("Trasklet -b: peak memory (MiB, xmllint --output)", "BM_TraskletAgainstXmllint:FromXBELPeakMiB",
     "BM_TraskletAgainstXmllint:XmllintXmlPeakMiB", 1.5, "the peak resident set of each process"),
    ("200 MB download: through the window (the floor: the engine's own path)", "BM_DownloadWindowAgainstCurl:WindowMs",
     "BM_DownloadWindowAgainstCurl:EngineFloorMs", 1.2,
     "the engine's download of the same file with no window, saved to the same folder: what every "
     "download through the engine costs, so the goal is that the window adds nothing to it"),
    ("200 MB download through the window (curl -o)", "BM_DownloadWindowAgainstCurl:WindowMs",
     "BM_DownloadWindowAgainstCurl:CurlMs", None,
     "curl -o to a file, for information: the engine's own path is as slow (next row), so the "
     "difference is the engine's, not the window's"),
    ("200 MB download: the engine's own path with no window (curl -o)", "BM_DownloadWindowAgainstCurl:EngineFloorMs",
     "BM_DownloadWindowAgainstCurl:CurlMs", None, "curl -o to a file"),
    ("bookmark editor: open, expand, sort 100,000", "BM_BookmarkEditorOpenExpandSort<TOurs>",
     "BM_BookmarkEditorOpenExpandSort<TBaseline>", None, "a QStandardItemModel of the same rows (seven text columns) in a plain QTreeView: filled, expanded, sorted by name and back by a hidden column of the stored positions"),
    ("ini tree: write (QSettings)", "BM_IniTreeWrite", "BM_QSettingsWrite", None, "QSettings in IniFormat writing the same 50,000 keys to a file"),
    ("ini tree: read (QSettings)", "BM_IniTreeRead", "BM_QSettingsRead", None, "QSettings in IniFormat reading the same keys"),
    ("lines: read, charset {n} (QTextStream)", "BM_TStrStream_ReadLine/{n}", "BM_QTextStream_ReadLine/{n}", None,
     "QTextStream::readLine over the same 50 MB file (Shift_JIS: Qt's named decoder)"),
    ("window: 20 pages opened and closed in tabs (plain views)", "BM_MainWindowTabsOpenAndClose",
     "BM_PlainViewsOpenAndClose", None, "20 plain QWebEngineViews on the same profile loading the same pages, no tabs or window"),
    ("automation: GetTitle (an empty method on the bus)", "BM_AutomationGetTitle", "BM_EmptyServiceMethod", None,
     "1,000 calls of an empty method of a minimal service on the same private bus"),
    ("command states: one update pass (206 Boolean reads)", "BM_CommandStateUpdatePass", "BM_Read206Booleans", None,
     "a loop that only reads 206 Booleans: a scale, not the same work"),
    ("input hook: a gesture move (an empty filter)", "BM_InputHookGestureMove:HookNsPerMove",
     "BM_InputHookGestureMove:EmptyFilterNsPerMove", None, "the same moves through an application filter that only swallows them"),
]

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}


def base_name(run):
    """The benchmark's name without the decorations Google Benchmark adds to it."""
    parts = run.get("run_name", run["name"]).split("/")
    return "/".join(p for p in parts if ":" not in p and p not in ("real_time", "manual_time"))


def collect(results, clock="real_time"):
    """name -> list of (repetition index, ms, counters, error) for single runs; ms is the wall
    time, or with clock "cpu_time" the processor time of the benchmark's thread."""
    runs, order = {}, []
    for r in results:
        if r.get("run_type", "iteration") != "iteration":
            continue
        name = base_name(r)
        if name not in runs:
            runs[name] = []
            order.append(name)
        ms = float(r.get(clock, 0.0)) * UNIT_MS.get(r.get("time_unit", "ns"), 1e-6)
        error = r.get("error_message") if r.get("error_occurred") else None
        runs[name].append((int(r.get("repetition_index", len(runs[name]))), ms, r, error))
    return runs, order


def values(runs, spec):
    """(repetition -> value) of a benchmark or a benchmark's counter, and its error if any."""
    name, _, counter = spec.partition(":")
    if name not in runs:
        return None, "not run"
    out, error = {}, None
    for rep, ms, r, err in runs[name]:
        if err:
            error = err
            continue
        if counter:
            if counter not in r:
                error = "no counter " + counter
                continue
            out[rep] = float(r[counter])
        else:
            out[rep] = ms
    return out, error


def expand(runs, pattern):
    """The sizes {n} takes in the names of the run, in increasing order."""
    if "{n}" not in pattern:
        return [None]
    name = pattern.partition(":")[0]
    rx = re.compile("^" + re.escape(name).replace(re.escape("{n}"), r"(\d+)") + "$")
    sizes = sorted({int(m.group(1)) for n in runs for m in [rx.match(n)] if m})
    # A run of a build whose benchmark took no size yet: one row under the plain name.
    return sizes or ["plain"]


def fmt(v):
    if v >= 100:
        return "%.0f" % v
    if v >= 10:
        return "%.1f" % v
    if v >= 0.1:
        return "%.2f" % v
    return "%.4f" % v


def selected(flt, spec):
    """Whether the run's --benchmark_filter takes the benchmark of spec (its name, a size {n}
    or a counter left out): a pattern searched in the name, or with "-" in front, not found."""
    name = spec.partition(":")[0].replace("/{n}", "")
    if not flt:
        return True
    if flt.startswith("-"):
        return not re.search(flt[1:], name)
    return bool(re.search(flt, name))


def ran(runs, spec):
    """Whether the run holds the benchmark of spec (any size for {n})."""
    name = spec.partition(":")[0]
    rx = re.compile("^" + re.escape(name).replace(re.escape("{n}"), r"\d+") + "$")
    plain = name.replace("/{n}", "")
    return plain in runs or any(rx.match(n) for n in runs)


def missing_text(specs):
    return ("not in this run: %s (not built, or its peer's package was missing when the build was "
            "configured; scripts/bench.sh installs the bench group and configures with every baseline)"
            % ", ".join(s.partition(":")[0].replace("/{n}", "") for s in specs))


def table(runs, order, flt=""):
    rows, growth, used, shown = [], [], set(), set()
    for title, ours, base, goal, _ in PAIRS:
        sized = []
        if goal is not None and not ran(runs, ours) and not ran(runs, base):
            # A goal row neither of whose sides ran: left out only when the filter did not ask
            # for it; otherwise the build lacks them, and the row says so.
            if selected(flt, ours) or selected(flt, base):
                shown.add(title)
                rows.append((title, "-", "-", "-", "-", goal, "**missing**: " + missing_text([ours, base])))
            continue
        for n in expand(runs, ours):
            if n == "plain":
                o_spec, b_spec, n = ours.replace("/{n}", ""), base.replace("/{n}", ""), None
            else:
                o_spec = ours.replace("{n}", str(n)) if n is not None else ours
                b_spec = base.replace("{n}", str(n)) if n is not None else base
            used.add(o_spec.partition(":")[0])
            used.add(b_spec.partition(":")[0])
            if "{n}" in title:
                label = title.replace("{n}", str(n))
            else:
                label = title if n is None else "%s, N = %s" % (title, "{:,}".format(n))
            o, oe = values(runs, o_spec)
            b, be = values(runs, b_spec)
            if oe == "not run" and be == "not run":
                continue  # neither side was asked for (a filter)
            shown.add(title)
            if oe == "not run" or be == "not run":
                gone = [s for s, e in ((o_spec, oe), (b_spec, be)) if e == "not run"]
                if not all(selected(flt, s) for s in gone):
                    rows.append((label, "-", "-", "-", "-", goal, "one side left out by the filter"))
                    continue
                rows.append((label, "-", "-", "-", "-", goal,
                             ("**missing**: " if goal is not None else "") + missing_text(gone)))
                continue
            if oe or be or not o or not b:
                rows.append((label, "-", "-", "-", "-", goal, ("**failed**: " if goal is not None else "") + (oe or be or "no values")))
                continue
            reps = sorted(set(o) & set(b))
            om, bm = statistics.median(o.values()), statistics.median(b.values())
            ratio = om / bm if bm > 0 else float("inf")
            per = [o[i] / b[i] for i in reps if b[i] > 0]
            rng = "%.2f–%.2f" % (min(per), max(per)) if per else "-"
            verdict = "" if goal is None else ("yes" if ratio <= goal else "**no**")
            rows.append((label, fmt(om), fmt(bm), "%.2f ×" % ratio, rng, goal, verdict))
            if n is not None:
                sized.append((n, om, bm))
        if len(sized) >= 2:
            (n0, o0, b0), (n1, o1, b1) = sized[0], sized[-1]
            growth.append((title, n0, n1, o1 / o0 if o0 else 0, b1 / b0 if b0 else 0))
    lines = ["| measure | ours (ms) | baseline (ms) | ratio of medians | range | goal | within |",
             "|---|---:|---:|---:|---|---:|---|"]
    for label, om, bm, ratio, rng, goal, verdict in rows:
        g = "≤ %.1f ×" % goal if goal is not None else ""
        lines.append("| %s | %s | %s | %s | %s | %s | %s |" % (label, om, bm, ratio, rng, g, verdict))
    if growth:
        lines += ["", "| growth with the size | sizes | ours | baseline |", "|---|---|---:|---:|"]
        for title, n0, n1, og, bg in growth:
            lines.append("| %s | %s → %s (%.0f ×) | %.1f × | %.1f × |" % (
                title, "{:,}".format(n0), "{:,}".format(n1), n1 / n0, og, bg))
    notes = [(title, note) for title, _, _, _, note in PAIRS if title in shown]
    if notes:
        lines += ["", "| measure | what its baseline does |", "|---|---|"]
        lines += ["| %s | %s |" % (title.replace("{n}", "N"), note) for title, note in notes]
    unpaired = [n for n in order if n not in used]
    if unpaired:
        lines += ["", "Without a baseline in this table: " + ", ".join("`%s`" % n for n in unpaired)]
    return "\n".join(lines)


def load_text():
    try:
        return "%.1f %.1f %.1f" % os.getloadavg()
    except OSError:
        return "?"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", default="build-bench/wlx_bench")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--filter", default="")
    ap.add_argument("--json", help="read this saved output instead of running")
    ap.add_argument("--save", help="keep the run's JSON output here")
    # On a machine with many more jobs than processors the wall time of a benchmark is mostly
    # the time it waits for a processor; the processor time of its thread stays near what a
    # quiet machine measures. It says nothing of work done by other threads or processes (the
    # HTTP server, the engine, curl), so those rows read wrong with it: use it for the others.
    ap.add_argument("--clock", choices=["real", "cpu"], default="real",
                    help="the time compared: wall (real, the default) or the benchmark thread's processor time")
    ap.add_argument("--interleave", action="store_true",
                    help="run the repetitions of all benchmarks in a random order instead of back to back")
    args = ap.parse_args()

    if args.json:
        with open(args.json, encoding="utf-8") as f:
            data = json.load(f)
        head = data.get("wlx_ratios", {})
    else:
        if not os.access(args.bench, os.X_OK):
            sys.exit("ratios.py: no benchmark executable at %s (build the target wlx_bench)" % args.bench)
        started, load_before = datetime.datetime.now(), load_text()
        with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as tmp:
            out = tmp.name
        cmd = [args.bench, "--benchmark_repetitions=%d" % args.repetitions,
               "--benchmark_out=" + out, "--benchmark_out_format=json"]
        if args.filter:
            cmd.append("--benchmark_filter=" + args.filter)
        if args.interleave:
            cmd.append("--benchmark_enable_random_interleaving=true")
        # The console table goes to stderr as the run goes; the figures come from the JSON file.
        rc = subprocess.call(cmd, stdout=sys.stderr)
        with open(out, encoding="utf-8") as f:
            data = json.load(f)
        os.unlink(out)
        head = {"date": started.strftime("%Y-%m-%d %H:%M"), "load_before": load_before, "filter": args.filter,
                "load_after": load_text(), "cpus": os.cpu_count(), "repetitions": args.repetitions,
                "interleaved": args.interleave}
        data["wlx_ratios"] = head
        if args.save:
            with open(args.save, "w", encoding="utf-8") as f:
                json.dump(data, f)
        if rc != 0:
            print("ratios.py: wlx_bench ended with %d; the table shows what it reported" % rc, file=sys.stderr)
    runs, order = collect(data.get("benchmarks", []), args.clock + "_time")
    if head:
        print("%s, load average %s before and %s after (1, 5, 15 min), %s processors, %s repetitions%s, %s\n" % (
            head.get("date"), head.get("load_before"), head.get("load_after"), head.get("cpus"),
            head.get("repetitions"), " in a random order" if head.get("interleaved") else "",
            "wall time" if args.clock == "real" else "processor time of the benchmark's thread"))
    print(table(runs, order, args.filter or head.get("filter", "")))


if __name__ == "__main__":
    main()
