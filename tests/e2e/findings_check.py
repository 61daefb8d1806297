"""Checks the findings files a wizard run leaves beside its report:
LMRTSWizard.findings.json (its shape, its counts, how it compares with the
run before, what a scenario expects of it) and LMRTSWizard.html (one element
per finding, no script, nothing fetched from elsewhere, its elements
balanced). Every check answers a list of problems, empty when all holds.

A scenario's expectation (scenarios.json, "findings"):
  "complete"  true or false
  "stages"    {"<stage>": "done"|"error"|"not_run"}, a stage not named: "done"
  "verdicts"  {"<id>": "<verdict>"}
  "reasons"   {"<id>": ["words", ...]}, each must be in the finding's reason
  "observed"  {"<id>": ["words", ...]}, each must be in what it observed
  "changes"   {"<id>": {"change": ..., "previous_verdict": ...}}
"""

import json
import re
from collections import Counter
from html.parser import HTMLParser

FORMAT = "lmrtswizard-findings/1"
VERDICTS = ("ok", "info", "warning", "error", "not_checked")
STAGES = ("system", "engine", "installation", "database", "network")
STAGE_STATES = ("done", "error", "not_run")
CHANGES = ("new", "changed", "same")
# The stage each finding belongs to, by the first part of its id.
STAGE_OF = {"system": "system", "engine": "engine", "install": "installation", "db": "database",
            "net": "network", "online": "network"}
FIXED_IDS = ("system.windows", "engine.installed", "engine.running", "engine.autostart", "engine.login_mode",
             "install.server_folder", "install.client_folder", "install.config", "install.content.tav",
             "install.content.school", "install.media_control", "db.master", "db.objects.func",
             "db.objects.proc", "db.objects.table", "net.admin", "net.network", "net.internet", "net.ports",
             "net.proxy", "online.service")
PER_DATABASE = ("db.exists.", "db.connect.", "db.owner.")
WRITTEN = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d")
# Elements without an end tag; every other one of the page must be closed, in order.
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
OUTSIDE = re.compile(r"\s*(?:[a-z][a-z0-9+.-]*:|//)", re.I)


def parse(data):
    """The findings file's document, or a string saying why there is none."""
    try:
        doc = json.loads(data.decode("utf-8"))
    except UnicodeDecodeError as e:
        return "the findings file is not UTF-8: %s" % e
    except ValueError as e:
        return "the findings file is not JSON: %s" % e
    return doc if isinstance(doc, dict) else "the findings file holds %s, not an object" % type(doc).__name__


def is_text(value):
    return isinstance(value, str)


def localized(value):
    return isinstance(value, dict) and set(value) == {"ru", "en"} and all(is_text(v) and v for v in value.values())


def check_finding(f, n):
    where = "finding %d (%s)" % (n, f.get("id") if isinstance(f, dict) else f)
    if not isinstance(f, dict):
        return [where + " is not an object"]
    problems = []
    fields = {"id", "verdict", "title", "observed", "reason", "remedy", "change", "previous_verdict"}
    if set(f) != fields:
        problems.append("%s has the fields %s, not %s" % (where, sorted(f), sorted(fields)))
    if not (is_text(f.get("id")) and re.fullmatch(r"[a-z_]+(\.[A-Za-z0-9_]+)+", f["id"])):
        problems.append("%s has no valid id" % where)
    if f.get("verdict") not in VERDICTS:
        problems.append("%s has the verdict %r" % (where, f.get("verdict")))
    if not localized(f.get("title")):
        problems.append("%s has no title in Russian and English" % where)
    for name in ("observed", "reason"):
        if not is_text(f.get(name)):
            problems.append("%s: %s is not text" % (where, name))
    remedy = f.get("remedy")
    if not (isinstance(remedy, dict) and set(remedy) == {"ru", "en"} and all(map(is_text, remedy.values()))):
        problems.append("%s: remedy is not Russian and English text" % where)
    if f.get("verdict") in ("warning", "error", "not_checked") and not f.get("reason"):
        problems.append("%s is %s without a reason" % (where, f.get("verdict")))
    if f.get("change") not in (None,) + CHANGES:
        problems.append("%s has the change %r" % (where, f.get("change")))
    if f.get("previous_verdict") not in (None,) + VERDICTS:
        problems.append("%s has the previous verdict %r" % (where, f.get("previous_verdict")))
    return problems


def check_shape(doc):
    """The fields every findings file must have, of the right kinds; the
    other checks rely on them."""
    problems = []
    if doc.get("format") != FORMAT:
        problems.append("format %r, not %r" % (doc.get("format"), FORMAT))
    if not (is_text(doc.get("version")) and doc["version"]):
        problems.append("no version")
    if not (is_text(doc.get("written")) and WRITTEN.fullmatch(doc["written"])):
        problems.append("written %r is not a local time with its offset" % doc.get("written"))
    if not isinstance(doc.get("machine"), dict):
        problems.append("no machine")
    if not isinstance(doc.get("complete"), bool):
        problems.append("complete is %r, not true or false" % (doc.get("complete"),))
    stages = doc.get("stages")
    if not (isinstance(stages, dict) and set(stages) == set(STAGES) and
            all(v in STAGE_STATES for v in stages.values())):
        problems.append("stages %r are not the five stages each done, error or not_run" % (stages,))
    previous = doc.get("previous")
    if previous is not None and not (isinstance(previous, dict) and set(previous) == {"written"} and
                                     is_text(previous["written"])):
        problems.append("previous is %r, neither null nor {\"written\": ...}" % (previous,))
    gone = doc.get("gone")
    if not (isinstance(gone, list) and all(isinstance(g, dict) and set(g) == {"id", "verdict", "title"} and
                                           is_text(g["id"]) and g["verdict"] in VERDICTS and localized(g["title"])
                                           for g in gone)):
        problems.append("gone is %r, not a list of id, verdict and title" % (gone,))
    findings = doc.get("findings")
    if not isinstance(findings, list) or not findings:
        return problems + ["no findings"]
    for n, f in enumerate(findings):
        problems += check_finding(f, n)
    return problems


def check_consistency(doc):
    """What the parts of one findings file say of each other."""
    findings, stages = doc["findings"], doc["stages"]
    problems = []
    if doc["complete"] != (stages["network"] != "not_run"):
        problems.append("complete is %r while the network stage is %s" % (doc["complete"], stages["network"]))
    ids = Counter(f["id"] for f in findings)
    problems += ["the id %s is given %d times" % (i, c) for i, c in sorted(ids.items()) if c > 1]
    for f in findings:
        stage = STAGE_OF.get(f["id"].split(".")[0])
        if stage is None:
            problems.append("%s belongs to no stage" % f["id"])
        elif stages[stage] == "not_run" and (f["verdict"] != "not_checked" or "did not run" not in f["reason"]):
            problems.append("%s is %s (%r) though the %s stage did not run" % (f["id"], f["verdict"], f["reason"],
                                                                            stage))
    counts = doc.get("counts")
    want = Counter(f["verdict"] for f in findings)
    if not (isinstance(counts, dict) and set(counts) == set(VERDICTS) and
            all(counts[v] == want[v] for v in VERDICTS)):
        problems.append("counts %r, the findings hold %s" % (counts, {v: want[v] for v in VERDICTS}))
    return problems


def check_ids(doc, database_names):
    """Every check the wizard makes has its finding: the fixed ones, one per
    database named and at least one drive."""
    ids = {f["id"] for f in doc["findings"]}
    want = set(FIXED_IDS) | {p + name for p in PER_DATABASE for name in database_names}
    problems = ["no finding %s" % i for i in sorted(want - ids)]
    if not any(re.fullmatch(r"system\.drive\.[A-Z]", i) for i in ids):
        problems.append("no finding system.drive.<letter> among %s" % sorted(ids))
    return problems


def check_comparison(doc, previous):
    """The comparison with the run before in the same folder (previous: its
    findings document), or none when there was none."""
    findings = doc["findings"]
    if previous is None:
        problems = [] if doc.get("previous") is None else ["previous is %r after no earlier run" % doc["previous"]]
        if doc.get("gone") != []:
            problems.append("gone is %r after no earlier run" % (doc.get("gone"),))
        return problems + ["%s: change %r, previous verdict %r after no earlier run" % (
            f["id"], f["change"], f["previous_verdict"]) for f in findings
            if f["change"] is not None or f["previous_verdict"] is not None]
    problems = []
    if doc.get("previous") != {"written": previous["written"]}:
        problems.append("previous is %r, the earlier run wrote %r" % (doc.get("previous"), previous["written"]))
    before = {f["id"]: f for f in previous["findings"]}
    for f in findings:
        old = before.get(f["id"])
        if old is None:
            want = ("new", None)
        else:
            want = ("same" if old["verdict"] == f["verdict"] else "changed", old["verdict"])
        if (f["change"], f["previous_verdict"]) != want:
            problems.append("%s: change %r, previous verdict %r; expected %r, %r" % (
                f["id"], f["change"], f["previous_verdict"], *want))
    now = {f["id"] for f in findings}
    gone = [{"id": f["id"], "verdict": f["verdict"], "title": f["title"]}
            for f in previous["findings"] if f["id"] not in now]
    if doc.get("gone") != gone:
        problems.append("gone is %r, expected %r" % (doc.get("gone"), gone))
    return problems


def check_expectation(doc, expected):
    """What a scenario says of its run."""
    problems = []
    if doc.get("complete") != expected["complete"]:
        problems.append("complete is %r, expected %r" % (doc.get("complete"), expected["complete"]))
    stages = {s: expected.get("stages", {}).get(s, "done") for s in STAGES}
    if doc.get("stages") != stages:
        problems.append("stages %r, expected %r" % (doc.get("stages"), stages))
    by_id = {f["id"]: f for f in doc["findings"]}
    named = set()
    for part in ("verdicts", "reasons", "observed", "changes"):
        named |= set(expected.get(part, {}))
    problems += ["no finding %s" % i for i in sorted(named - set(by_id))]
    for i, verdict in expected.get("verdicts", {}).items():
        if i in by_id and by_id[i]["verdict"] != verdict:
            problems.append("%s is %s (%r), expected %s" % (i, by_id[i]["verdict"], by_id[i]["reason"], verdict))
    for part, field in (("reasons", "reason"), ("observed", "observed")):
        for i, words in expected.get(part, {}).items():
            for word in words:
                if i in by_id and word not in by_id[i][field]:
                    problems.append("%s of %s, %r, does not hold %r" % (field, i, by_id[i][field], word))
    for i, change in expected.get("changes", {}).items():
        got = {k: by_id[i][k] for k in change} if i in by_id else None
        if i in by_id and got != change:
            problems.append("%s: %r, expected %r" % (i, got, change))
    return problems


class Page(HTMLParser):
    """The elements of a page that carry data-id, its tags' balance and
    whatever in it runs or loads from elsewhere."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.cards = []  # (data-id, data-verdict)
        self.open = []
        self.problems = []

    def handle_starttag(self, tag, attrs):
        self.visit(tag, dict(attrs))
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.visit(tag, dict(attrs))

    def visit(self, tag, attrs):
        if "data-id" in attrs:
            self.cards.append((attrs["data-id"], attrs.get("data-verdict")))
        if tag in ("script", "link", "iframe", "object", "embed"):
            self.problems.append("the page has a <%s> element" % tag)
        for name, value in attrs.items():
            if name.startswith("on"):
                self.problems.append("<%s> has the handler %s" % (tag, name))
            if name in ("src", "href", "srcset", "action", "data") and value and OUTSIDE.match(value):
                self.problems.append("<%s %s=%r> loads from elsewhere" % (tag, name, value))
        if "url(" in attrs.get("style", ""):
            self.problems.append("<%s> styles with a url()" % tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.open or self.open[-1] != tag:
            self.problems.append("</%s> closes %s" % (tag, "<%s>" % self.open[-1] if self.open else "nothing"))
            if tag in self.open:
                del self.open[len(self.open) - 1 - self.open[::-1].index(tag):]
        else:
            self.open.pop()


def read_page(text):
    page = Page()
    page.feed(text)
    page.close()
    return page


def check_cards(cards, doc, what):
    """One element per finding, each with the finding's verdict."""
    problems = []
    got, want = Counter(i for i, _ in cards), Counter(f["id"] for f in doc["findings"])
    for i in sorted(set(got) | set(want)):
        if got[i] != want[i]:
            problems.append("%s has %d elements with data-id %s, the findings file %d" % (what, got[i], i, want[i]))
    verdicts = {f["id"]: f["verdict"] for f in doc["findings"]}
    for i, verdict in cards:
        if i in verdicts and verdict != verdicts[i]:
            problems.append("%s shows %s as %r, the findings file as %s" % (what, i, verdict, verdicts[i]))
    return problems


def check_page(data, doc):
    """The page as the wizard wrote it."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return ["the page is not UTF-8: %s" % e]
    problems = []
    if "<script" in text.lower():
        problems.append("the page holds \"<script\"")
    if not text.lstrip().lower().startswith("<!doctype html>"):
        problems.append("the page does not begin with <!DOCTYPE html>")
    if not re.search(r"<meta charset=\"utf-8\">", text, re.I):
        problems.append("the page does not declare UTF-8")
    page = read_page(text)
    problems += page.problems
    if page.open:
        problems.append("the page leaves %s open" % " ".join("<%s>" % t for t in page.open))
    return problems + check_cards(page.cards, doc, "the page")


def check_rendered(dom, doc):
    """The page as a browser read it (its DOM dumped)."""
    page = read_page(dom)
    return check_cards(page.cards, doc, "the rendered page")


def check_secrets(data, secrets, what):
    return ["the password %r appears in %s" % (s, what) for s in filter(None, secrets) if s.encode("utf-8") in data]


def check_files(findings, page, expected, previous, secrets, database_names):
    """All of the above for the two files' bytes of one run: (the findings
    document or None, the problems)."""
    problems = check_secrets(findings, secrets, "the findings file") + check_secrets(page, secrets, "the page")
    doc = parse(findings)
    if isinstance(doc, str):
        return None, problems + [doc]
    shape = check_shape(doc)
    if shape:
        return None, problems + shape
    problems += check_consistency(doc) + check_ids(doc, database_names) + check_comparison(doc, previous)
    problems += check_page(page, doc)
    if expected is not None:
        problems += check_expectation(doc, expected)
    return doc, problems
