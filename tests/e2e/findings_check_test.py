#!/usr/bin/env python3
"""The findings checker passes the files of a sound run and refuses each way
they can go wrong: a broken or misshapen findings file, counts or stages that
disagree, a wrong comparison with the run before, a page whose elements do
not match the findings one to one, a page that runs or loads anything, a
password in either file, and a run that is not what its scenario expects."""

import copy
import json
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parent))
import findings_check  # noqa: E402
from findings_check import check_files, check_rendered  # noqa: E402

DATABASES = ["LumaroTav", "LumaroSchool"]
SECRETS = ["Brevanto", "Sa;pw=1", None]


def finding(fid, verdict="ok", reason="", observed="", change=None, previous_verdict=None):
    return {"id": fid, "verdict": verdict, "title": {"ru": "Проверка " + fid, "en": "Check " + fid},
            "observed": observed, "reason": reason, "remedy": {"ru": "", "en": ""}, "change": change,
            "previous_verdict": previous_verdict}


def recount(doc):
    doc["counts"] = {v: sum(f["verdict"] == v for f in doc["findings"]) for v in findings_check.VERDICTS}
    return doc


def run(written="2026-12-12T23:40:05+03:00"):
    """A complete run: every check made, the online service refusing."""
    ids = list(findings_check.FIXED_IDS) + ["system.drive.C", "system.drive.Z"]
    ids += [p + name for p in findings_check.PER_DATABASE for name in DATABASES]
    findings = [finding(i) for i in ids]
    for f in findings:
        if f["id"] == "online.service":
            f.update(verdict="error", reason="404 Not Found", observed="http://127.0.0.1:8080/lumaro")
        if f["id"] == "system.windows":
            f["verdict"] = "info"
    return recount({
        "format": "lmrtswizard-findings/1", "version": "3.1.0.27", "written": written, "complete": True,
        "stages": {s: "done" for s in findings_check.STAGES},
        "machine": {"computer": "SCHOOL-PC", "user": "teacher"},
        "findings": findings, "previous": None, "gone": [], "counts": {}})


def killed(doc):
    """The same run stopped after the installation stage."""
    doc = copy.deepcopy(doc)
    doc["complete"] = False
    doc["stages"].update(database="not_run", network="not_run")
    for f in doc["findings"]:
        stage = "database" if f["id"].startswith("db.") else "network"
        if f["id"].split(".")[0] in ("db", "net", "online"):
            f.update(verdict="not_checked", reason="the %s stage did not run" % stage, observed="")
    return recount(doc)


def page(doc, extra=""):
    """The page as the wizard writes it, one element per finding."""
    cards = "".join('<div class="finding" data-id="%s" data-verdict="%s"><table><tr><td>%s<br></td></tr>'
                    "</table></div>\n" % (f["id"], f["verdict"], f["title"]["en"]) for f in doc["findings"])
    return ('<!DOCTYPE html>\n<html lang="ru">\n<head>\n<meta charset="utf-8">\n<title>LMRTSWizard</title>\n'
            "<style>p { margin: 0 }</style>\n</head>\n<body>\n<div class=\"sheet\">\n<h1>Проверка</h1>\n%s%s"
            "</div>\n</body>\n</html>\n" % (cards, extra))


def checked(doc, html=None, expected=None, previous=None, data=None):
    findings = data if data is not None else json.dumps(doc, ensure_ascii=False, indent=1).encode("utf-8")
    html = page(doc) if html is None else html
    return check_files(findings, html.encode("utf-8"), expected, previous, SECRETS, DATABASES)


class FindingsCheck(unittest.TestCase):
    def assertPasses(self, *args, **kwargs):
        doc, problems = checked(*args, **kwargs)
        self.assertEqual(problems, [])
        self.assertIsNotNone(doc)

    def assertRefused(self, *args, **kwargs):
        _, problems = checked(*args, **kwargs)
        self.assertNotEqual(problems, [])

    def test_the_files_of_a_sound_run_pass(self):
        self.assertPasses(run())
        self.assertPasses(killed(run()))

    def test_a_findings_file_that_is_not_json_is_refused(self):
        for what, data in {"cut off": json.dumps(run()).encode()[:-40], "not UTF-8": b'{"format": "\xff"}',
                           "a list": b"[]", "empty": b""}.items():
            with self.subTest(what):
                doc, problems = checked(run(), data=data)
                self.assertIsNone(doc)
                self.assertNotEqual(problems, [])

    def test_each_misshapen_findings_file_is_refused(self):
        def changed(change):
            doc = run()
            change(doc)
            return doc

        def first(doc, fid):
            return next(f for f in doc["findings"] if f["id"] == fid)

        cases = {
            "another format": lambda d: d.update(format="lmrtswizard-findings/2"),
            "no version": lambda d: d.pop("version"),
            "a time without its offset": lambda d: d.update(written="2026-12-12T23:40:05"),
            "complete as text": lambda d: d.update(complete="true"),
            "a stage missing": lambda d: d["stages"].pop("engine"),
            "an unknown stage state": lambda d: d["stages"].update(engine="skipped"),
            "no findings": lambda d: d.update(findings=[]),
            "a finding without its remedy": lambda d: first(d, "engine.running").pop("remedy"),
            "a finding with a field more": lambda d: first(d, "engine.running").update(severity=3),
            "an unknown verdict": lambda d: first(d, "engine.running").update(verdict="fine"),
            "a title in one language": lambda d: first(d, "engine.running")["title"].pop("ru"),
            "an error without a reason": lambda d: first(d, "online.service").update(reason=""),
            "an unknown change": lambda d: first(d, "engine.running").update(change="better"),
            "previous without its time": lambda d: d.update(previous={}),
            "gone without titles": lambda d: d.update(gone=[{"id": "x.y", "verdict": "ok"}]),
        }
        for what, change in cases.items():
            with self.subTest(what):
                self.assertRefused(changed(change))

    def test_parts_that_disagree_are_refused(self):
        doc = run()
        doc["counts"]["ok"] += 1
        self.assertRefused(doc, page(run()))
        doc = run()
        doc["complete"] = False
        self.assertRefused(doc)
        doc = killed(run())
        doc["complete"] = True
        self.assertRefused(doc)
        doc = run()
        doc["findings"].append(finding("engine.running"))
        self.assertRefused(recount(doc))
        doc = killed(run())
        next(f for f in doc["findings"] if f["id"] == "db.master").update(verdict="ok", reason="")
        self.assertRefused(recount(doc))
        doc = killed(run())
        next(f for f in doc["findings"] if f["id"] == "net.proxy")["reason"] = "no proxy settings"
        self.assertRefused(doc)
        doc = run()
        doc["findings"].append(finding("printer.toner"))
        self.assertRefused(recount(doc))

    def test_a_check_without_its_finding_is_refused(self):
        for missing in ("online.service", "db.connect.LumaroSchool", "system.drive."):
            with self.subTest(missing):
                doc = run()
                doc["findings"] = [f for f in doc["findings"] if not f["id"].startswith(missing)]
                self.assertRefused(recount(doc))

    def test_a_page_that_does_not_match_the_findings_one_to_one_is_refused(self):
        doc = run()
        cases = {
            "a finding missing": page(dict(doc, findings=doc["findings"][1:])),
            "a finding twice": page(dict(doc, findings=doc["findings"] + doc["findings"][:1])),
            "another verdict": page(doc).replace('data-id="engine.running" data-verdict="ok"',
                                                 'data-id="engine.running" data-verdict="error"'),
        }
        for what, html in cases.items():
            with self.subTest(what):
                self.assertRefused(doc, html)

    def test_a_page_that_runs_or_loads_anything_or_is_unbalanced_is_refused(self):
        cases = {
            "a script": "<script>alert(1)</script>",
            "a script in capitals": "<SCRIPT>alert(1)</SCRIPT>",
            "a handler": '<div onclick="x()">x</div>',
            "a picture from the web": '<img src="https://example.com/logo.png">',
            "a style sheet": '<link rel="stylesheet" href="style.css">',
            "a background from a file": '<div style="background: url(file:///c:/x.png)">x</div>',
            "an element left open": "<div><p>text</div>",
            "an end tag too many": "</div>",
        }
        for what, extra in cases.items():
            with self.subTest(what):
                self.assertRefused(run(), page(run(), extra))

    def test_a_password_in_either_file_is_refused(self):
        doc = run()
        self.assertRefused(doc, page(doc, "<p>Brevanto</p>"))
        next(f for f in doc["findings"] if f["id"] == "online.service")["reason"] = "login Sa;pw=1 failed"
        self.assertRefused(doc)

    def test_the_comparison_with_the_run_before_must_be_right(self):
        before = run("2026-12-12T23:30:00+03:00")
        next(f for f in before["findings"] if f["id"] == "engine.running").update(verdict="error", reason="stopped")
        before["findings"].append(finding("system.drive.D"))
        recount(before)
        after = run()
        after["previous"] = {"written": before["written"]}
        old = {f["id"]: f["verdict"] for f in before["findings"]}
        for f in after["findings"]:
            f["change"] = "same" if old[f["id"]] == f["verdict"] else "changed"
            f["previous_verdict"] = old[f["id"]]
        after["gone"] = [{"id": "system.drive.D", "verdict": "ok", "title": finding("system.drive.D")["title"]}]
        self.assertPasses(after, previous=before)

        def running(doc):
            return next(f for f in doc["findings"] if f["id"] == "engine.running")

        wrong = copy.deepcopy(after)
        running(wrong)["change"] = "same"
        self.assertRefused(wrong, previous=before)
        wrong = copy.deepcopy(after)
        running(wrong)["previous_verdict"] = "ok"
        self.assertRefused(wrong, previous=before)
        wrong = copy.deepcopy(after)
        wrong["gone"] = []
        self.assertRefused(wrong, previous=before)
        wrong = copy.deepcopy(after)
        wrong["previous"] = {"written": after["written"]}
        self.assertRefused(wrong, previous=before)
        wrong = copy.deepcopy(after)
        wrong["previous"] = None
        self.assertRefused(wrong, previous=before)
        self.assertRefused(after, previous=None)

    def test_a_run_other_than_its_scenario_expects_is_refused(self):
        expected = {"complete": True, "verdicts": {"engine.running": "ok", "online.service": "error"},
                    "reasons": {"online.service": ["404"]}, "observed": {"online.service": ["127.0.0.1:8080"]}}
        self.assertPasses(run(), expected=expected)
        stopped = {"complete": False, "stages": {"database": "not_run", "network": "not_run"},
                   "reasons": {"db.master": ["the database stage did not run"]}}
        self.assertPasses(killed(run()), expected=stopped)
        cases = {
            "another verdict": {"verdicts": {"online.service": "ok"}},
            "a word missing from the reason": {"reasons": {"online.service": ["407"]}},
            "a word missing from what was observed": {"observed": {"online.service": ["8081"]}},
            "a finding the run lacks": {"verdicts": {"db.connect.LumaroSearch": "ok"}},
            "another change": {"changes": {"engine.running": {"change": "changed", "previous_verdict": "error"}}},
            "another stage state": {"stages": {"network": "error"}},
            "incomplete": {"complete": False},
        }
        for what, change in cases.items():
            with self.subTest(what):
                self.assertRefused(run(), expected=dict({"complete": True}, **change))

    def test_the_rendered_page_must_hold_every_finding(self):
        doc = run()
        self.assertEqual(check_rendered(page(doc), doc), [])
        self.assertNotEqual(check_rendered(page(dict(doc, findings=doc["findings"][:-1])), doc), [])
        self.assertNotEqual(check_rendered("<html><body></body></html>", doc), [])


if __name__ == "__main__":
    unittest.main()
