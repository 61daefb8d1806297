"""Checks an anonymized copy a run left beside its report, reading the files
itself (not as the wizard does): the run's names, users and addresses stand
nowhere in the copy's texts, each one's pseudonym is the same in the three
files, and the copy's XML keeps the report's elements in their order."""

import html.parser
import ipaddress
import json
import re
import subprocess
import xml.etree.ElementTree as ET

REPORT, FINDINGS, PAGE = "LMRTSWizard.xml", "LMRTSWizard.findings.json", "LMRTSWizard.html"
COPIES = {REPORT: "LMRTSWizard.anon.xml", FINDINGS: "LMRTSWizard.anon.findings.json",
          PAGE: "LMRTSWizard.anon.html"}
MAP = "LMRTSWizard.anon-map.txt"


def report_tree(data):
    return ET.fromstring(data)


def xml_texts(data):
    return [t for e in report_tree(data).iter() for t in (e.text, e.tail) if t]


def json_texts(data):
    """Every string value of the document (member names are the format's own words)."""
    out = []

    def walk(v):
        if isinstance(v, str):
            out.append(v)
        elif isinstance(v, list):
            for item in v:
                walk(item)
        elif isinstance(v, dict):
            for item in v.values():
                walk(item)
    walk(json.loads(data.decode("utf-8")))
    return out


class _PageTexts(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.texts = []

    def handle_data(self, data):
        self.texts.append(data)

    def handle_starttag(self, tag, attrs):
        self.texts += [v for _, v in attrs if v]


def page_texts(data):
    parser = _PageTexts()
    parser.feed(data.decode("utf-8"))
    return parser.texts


TEXTS = {REPORT: xml_texts, FINDINGS: json_texts, PAGE: page_texts}


def standing(value, texts):
    """Whether value stands in the texts as a word of its own, letter case aside."""
    pattern = re.compile(r"(?<![\w-])%s(?![\w-])" % re.escape(value), re.I)
    return any(pattern.search(t) for t in texts)


def sensitive_values(report, extra_users):
    """The run's own names, users and addresses: the report's computer and
    user, the proxy's user, every adapter address that is not loopback or
    unspecified."""
    root = report_tree(report)
    values = [e.text for tag in ("ComputerName", "User", "ProxyUser") for e in root.iter(tag) if e.text]
    for ip in root.iter("IP"):
        address = ipaddress.ip_address(ip.text)
        if not (address.is_loopback or address.is_unspecified):
            values.append(ip.text)
    return sorted(set(values + list(extra_users)))


def read_map(folder):
    """(warning line, {value: pseudonym}) of the map beside the copy."""
    lines = (folder / MAP).read_text(encoding="utf-8-sig").splitlines()
    entries = {}
    for line in lines[1:]:
        _, pseudonym, value = line.split("\t")
        entries[value] = pseudonym
    return lines[0], entries


PAGE_FINDING = re.compile(rb'data-id="([^"]*)" data-verdict="([^"]*)"')


def verdicts(doc):
    return [(f["id"], f["verdict"]) for f in doc["findings"]] + [("counts", doc["counts"])]


def element_order(data):
    return [e.tag for e in report_tree(data).iter()]


def check(folder, extra_users=()):
    """Problems of the copy in folder, as sentences; none when it is right."""
    problems = []
    missing = [c for c in list(COPIES.values()) + [MAP] if not (folder / c).exists()]
    if missing:
        return ["no %s" % ", ".join(missing)]
    originals = {name: (folder / name).read_bytes() for name in COPIES}
    copies = {name: (folder / copy).read_bytes() for name, copy in COPIES.items()}
    warning, pseudonyms = read_map(folder)
    if "НЕ ОТПРАВЛЯЙТЕ" not in warning or "DO NOT SEND" not in warning:
        problems.append("the map's first line does not say not to send it: %r" % warning)
    copy_texts = {name: TEXTS[name](data) for name, data in copies.items()}
    original_texts = {name: TEXTS[name](data) for name, data in originals.items()}
    values = sensitive_values(originals[REPORT], extra_users)
    if not values:
        problems.append("the report names no computer, user or address to look for")
    for value in values:
        for name, texts in copy_texts.items():
            if standing(value, texts):
                problems.append("%s still holds %r" % (COPIES[name], value))
        pseudonym = pseudonyms.get(value)
        if pseudonym is None:
            problems.append("the map has no pseudonym for %r" % value)
            continue
        for name in COPIES:
            if standing(value, original_texts[name]) and not standing(pseudonym, copy_texts[name]):
                problems.append("%s holds %r but %s not its pseudonym %r" % (name, value, COPIES[name], pseudonym))
    lint = subprocess.run(["xmllint", "--noout", str(folder / COPIES[REPORT])], capture_output=True, text=True)
    if lint.returncode != 0:
        problems.append("%s is not well-formed: %s" % (COPIES[REPORT], lint.stderr.strip()))
    elif element_order(copies[REPORT]) != element_order(originals[REPORT]):
        problems.append("%s does not keep the report's elements in their order" % COPIES[REPORT])
    if verdicts(json.loads(copies[FINDINGS])) != verdicts(json.loads(originals[FINDINGS])):
        problems.append("%s does not keep the findings and their verdicts" % COPIES[FINDINGS])
    if PAGE_FINDING.findall(copies[PAGE]) != PAGE_FINDING.findall(originals[PAGE]):
        problems.append("%s does not keep the findings and their verdicts" % COPIES[PAGE])
    return problems


def check_later_run(earlier_map_text, folder, earlier_report_copy):
    """A later run in the same folder: every earlier pseudonym kept, and the
    copy's machine names as the earlier copy's."""
    problems = []
    earlier = dict((line.split("\t")[2], line.split("\t")[1]) for line in earlier_map_text.splitlines()[1:] if line)
    _, later = read_map(folder)
    for value, pseudonym in earlier.items():
        if later.get(value) != pseudonym:
            problems.append("%r was %r in the earlier copy and %r in the later" % (value, pseudonym,
                                                                                  later.get(value)))
    now = report_tree((folder / COPIES[REPORT]).read_bytes())
    before = report_tree(earlier_report_copy)
    for tag in ("ComputerName", "User"):
        if [e.text for e in now.iter(tag)] != [e.text for e in before.iter(tag)]:
            problems.append("the copies' %s differ between the runs" % tag)
    return problems
