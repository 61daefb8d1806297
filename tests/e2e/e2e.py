#!/usr/bin/env python3
"""Runs the wizard under Wine from "Начать" on its first page to "Закрыть"
against the stand-ins, as one scenario of scenarios.json describes, driving
its window from outside with window messages only (gui_driver), and checks the
finished report, the findings files beside it (findings_check.py) and their
page as Chromium renders it. Leaves a screenshot of every page and of the
findings page (summary.png) in the work folder.

A scenario may run the wizard without buttons ("auto": its command line
and the exit codes allowed; the code must also be the one its findings
give): gui_driver then only watches that no window but the main one ever
shows, and the one line it writes to its standard output is checked. Or it
gives command lines the wizard must refuse ("refused_lines", and
"held_report": a /auto run while another wizard holds the report): each
ends with code 4, shows no window and touches no file of its folder.
A scenario may stop the wizard by killing its process after the
installation stage ("kill_after"), and may run it once before in the same folder with the
engine stand-in in another state ("earlier_run": the scenario's keys that
differ for that run, and "engine_state"); its files are kept as earlier-*.

  e2e.py SCENARIO --exe EXE --skin DLL --driver EXE --engine-library DLL
         --samples DIR --prefix WINEPREFIX --work DIR [--manual]
         [--ping] [--client-files N]

--manual sets everything up, starts the wizard in a window for a person to
click through and stops the stand-ins when the window closes; nothing is
checked. --ping measures the window's answers through every step;
--client-files N adds N files to the sample client folder (a measurement:
the report is checked for them instead of against the expected one). Without a display the run happens under Xvfb (scripts/with-display).
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(HERE))
import anonymized_check  # noqa: E402
import findings_check  # noqa: E402
import report_check  # noqa: E402

# Registry files a scenario adds to the machine ("registry": names), shared with the native tests.
REGISTRY_FIXTURES = HERE.parent / "database/registry"


def registry_fixture_keys():
    """Every key the registry fixtures write, so that a scenario finds none of another's."""
    keys = []
    for reg in sorted(REGISTRY_FIXTURES.glob("*.reg")):
        keys += [line[1:-1] for line in reg.read_text(encoding="ascii").splitlines() if line.startswith("[")]
    return tuple(keys)


PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable
INSTALL = r"C:\Tavel\Lumaro"
SQL_PATH = r"C:\Program Files\Microsoft SQL Server\MSSQL"
MEDIA_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID\{7BB5910B-3E29-4C24-A36C-265AC78590A4}\InprocServer32"
ENGINE_KEYS = (r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\MSSQLServer\MSSQLServer",
               r"HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\MSSQLSERVER",
               r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Microsoft SQL Server\80\Tools\ClientSetup")
# The SQL Server client's default TCP port: the stand-in's, as FreeTDS's TDSPORT makes it for the driver,
# so that the wizard's probe of a server not reached goes where the driver went.
CLIENT_TCP_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\MSSQLServer\Client\SuperSocketNetLib\Tcp"
PROXY_USER, PROXY_PASSWORD = "wizard", "Pr0xy-s3cret"
PRODUCT_PASSWORD = "Brevanto"
PROMPT_EDIT_ID = 101  # the password edit of the SA password prompt
STAGES = ("system", "engine", "installation", "database", "network")
CONSOLE_LINE = re.compile(r"LMRTSWizard: exit code (\d): (.*)")
AUTO_SECONDS = 150  # a run without buttons, from start to its exit
STANDIN_LIFETIME = "150"  # seconds; a person clicking through gets MANUAL_LIFETIME
MANUAL_LIFETIME = "3600"
REPORT, FINDINGS, PAGE, PREVIOUS = "LMRTSWizard.xml", "LMRTSWizard.findings.json", "LMRTSWizard.html", \
    "LMRTSWizard.previous.json"
CHROMIUM = "/usr/bin/chromium"
CHROMIUM_FLAGS = ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--window-size=1000,1600")
CHROMIUM_SECONDS = 60


class Failure(Exception):
    pass


def wine_environment():
    """The variables scripts/wine-env sets (the loader, the quiet defaults)."""
    out = subprocess.run(["bash", "-c", '. "$1" && env -0', "_", str(ROOT / "scripts/wine-env")],
                         check=True, capture_output=True).stdout
    return dict(item.split("=", 1) for item in out.decode().split("\0") if "=" in item)


def wait_for_file(path, seconds, process=None):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if path.exists() and path.read_text().strip():
            return path.read_text().strip()
        if process is not None and process.poll() is not None:
            break
        time.sleep(0.05)
    raise Failure("%s did not appear within %d s" % (path, seconds))


def start_tool(*command, env=None):
    """Runs a stand-in's start script and answers what it printed."""
    done = subprocess.run([str(c) for c in command], capture_output=True, text=True, env=env)
    if done.returncode != 0:
        raise Failure("%s failed: %s" % (" ".join(map(str, command[:2])), done.stderr.strip()))
    return done.stdout


def write_cp1251(path, lines):
    path.write_bytes("".join(line + "\r\n" for line in lines).encode("cp1251"))


def database_names():
    """The databases the sample configuration names (slots 1, 4 and 5)."""
    ini = (HERE / "sample/DbEngine.ini").read_text(encoding="utf-8")
    return re.findall(r"^SQLAlias=(.+?)\s*$", ini, re.M)


class Run:
    def __init__(self, name, scenario, args):
        self.name, self.scenario, self.args = name, scenario, args
        self.work = Path(args.work).resolve()
        self.env = dict(os.environ, **wine_environment())
        self.env["WINEPREFIX"] = str(Path(args.prefix).resolve())
        self.wine, self.wineserver = self.env["LMR_WINE"], self.env["LMR_WINESERVER"]
        self.standins = []  # (what, stop action)
        runs = 2 if "earlier_run" in scenario else 1
        self.lifetime = MANUAL_LIFETIME if args.manual else str(int(STANDIN_LIFETIME) * runs)
        self.step_prefix = ""  # "earlier-" while the run before the scenario's own one goes
        self.values = {"proxy_password": PROXY_PASSWORD}  # what the exact placeholders stand for
        self.boxes = {}  # stage -> texts of the boxes answered during it
        self.step_seconds = {}  # step -> how long its gui_driver run took
        self.longest_answers = {}  # step -> ms, the window's slowest answer to WM_NULL in it
        self.failures = []
        # Where the wizard runs and leaves its files: the work folder, or a folder on a
        # medium that stalls (tools/stalling_fs) for "report_folder_stalls".
        self.files = self.work
        self.stall_flag = None
        self.values["install"] = INSTALL
        self.exit_code = None  # a run without buttons: its code, and the line it wrote
        self.console = ""

    # --- stand-ins ---------------------------------------------------------

    def start_online_service(self):
        folder = self.work / "online"
        folder.mkdir()
        process = subprocess.Popen(
            [PYTHON, str(ROOT / "tools/online_standin/online_standin.py"), "--port", "0",
             "--port-file", str(folder / "port"), "--status", self.scenario.get("online_status", "200 OK"),
             "--log", str(folder / "requests.log"), "--lifetime", self.lifetime],
            stdout=subprocess.DEVNULL, stderr=open(folder / "stderr.log", "w"), start_new_session=True)
        self.standins.append(("online service", lambda: self.stop_process(process)))
        port = wait_for_file(folder / "port", 10, process)
        self.values["service"] = "127.0.0.1:" + port
        if self.scenario.get("online_down"):
            self.stop_process(process)  # its port stays known and now refuses

    def start_silent_peer(self):
        """A server that accepts and never answers (a dead SQL Server) at 127.0.0.3 on the
        stand-in's port (the driver's default port, TDSPORT, wins over a port in the name)."""
        folder = self.work / "silent"
        folder.mkdir()
        process = subprocess.Popen(
            [PYTHON, str(ROOT / "tools/misbehaving_peer/misbehaving_peer.py"), "--mode", "silent",
             "--host", "127.0.0.3", "--port", self.env["TDSPORT"],
             "--port-file", str(folder / "port"), "--log", str(folder / "peer.log"), "--lifetime", self.lifetime],
            stdout=subprocess.DEVNULL, stderr=open(folder / "stderr.log", "w"), start_new_session=True)
        self.standins.append(("silent peer", lambda: self.stop_process(process)))
        wait_for_file(folder / "port", 10, process)

    def start_proxy(self):
        folder = self.work / "proxy"
        port = start_tool(ROOT / "tools/online_standin/proxy-env", "start", folder, PROXY_USER, PROXY_PASSWORD,
                          self.lifetime).strip()
        self.standins.append(("proxy", lambda: subprocess.run(
            [str(ROOT / "tools/online_standin/proxy-env"), "stop", str(folder)], check=False)))
        self.values["proxy_port"] = port

    def start_database(self):
        standin_env = ROOT / "tools/tds_standin/standin-env"
        folder = self.work / "database"
        fixture = json.loads((HERE / "tds-fixture.json").read_text(encoding="utf-8"))
        database = self.scenario.get("database", {})
        fixture["logins"]["SA"] = database.get("sa_password", "")
        if database.get("windows_logins_only"):
            fixture.setdefault("faults", {})["windows_logins_only"] = True
        for db in fixture["databases"]:
            for kind, names in database.get("extra_objects", {}).get(db["name"], {}).items():
                db.setdefault("objects", {}).setdefault(kind, []).extend(names)
            db["attributes"] = [[n, self.fill(v)] for n, v in db.get("attributes", [])]
        if "faults" in database:
            fixture["faults"] = database["faults"]
        attributes = database.get("attributes")
        if attributes is not None:
            product = next(db for db in fixture["databases"] if db["name"] == "LumaroSchool")
            product["attributes"] = [[n, self.fill(v)] for n, v in attributes]
        folder.mkdir()
        (folder / "fixture.json").write_text(json.dumps(fixture, ensure_ascii=False, indent=1), encoding="utf-8")
        # The driver's architecture follows the Wine loader's (LMR_TDS_ARCH from scripts/wine-env).
        out = start_tool(standin_env, "start", folder, folder / "fixture.json", "--lifetime", self.lifetime,
                         env=self.env)
        self.standins.append(("SQL Server stand-in", lambda: subprocess.run(
            [str(standin_env), "stop", str(folder)], check=False)))
        exports = dict(re.findall(r"(\w+)=(\S+)", out))
        self.env["ODBCSYSINI"] = exports["ODBCSYSINI"]
        self.env["FREETDSCONF"] = exports["FREETDSCONF"]
        # The stand-in's port as the driver's default port: the configuration file names the server
        # "localhost" as on a machine with a local engine, and a server that does not answer by an
        # address where nothing listens.
        self.env["TDSPORT"] = exports["LMR_STANDIN_PORT"]

    def fill(self, value):
        """A fixture value with {service} and {proxy_port} of this run put in."""
        if value is None:
            return None
        return re.sub(r"\{(\w+)\}", lambda m: self.values[m.group(1)], str(value))

    def stop_process(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(5)

    def stop_standins(self):
        for _, stop in reversed(self.standins):
            stop()
        self.standins = []

    # --- the machine: prefix registry and the sample installation ------------

    def wine_tool(self, *command):
        with tempfile.TemporaryFile() as output:
            done = subprocess.run([self.wine, *command], env=self.env, stdout=output, stderr=subprocess.STDOUT,
                                  timeout=60)
            output.seek(0)
            return done.returncode, output.read().decode(errors="replace")

    def prepare_machine(self):
        drive_c = Path(self.env["WINEPREFIX"]) / "drive_c"
        install = drive_c / "Tavel/Lumaro"
        shutil.rmtree(install, ignore_errors=True)
        samples = Path(self.args.samples)
        server, client = install / "Server", install / "Client"
        shutil.copytree(samples / "Server", server)
        shutil.copytree(samples / "Client", client)
        for n in range(self.args.client_files):
            # Half of them programs with a version resource (links to the sample's, no space taken).
            if n % 2 == 0:
                os.link(client / "LMRClient.exe", client / ("added%d.exe" % n))
            else:
                (client / ("added%d.txt" % n)).write_bytes(b"")
        for folder in ("Content", "SchoolContent"):
            (install / folder).mkdir()
        ini = (HERE / "sample/DbEngine.ini").read_text(encoding="utf-8")
        self.values["slot5_server"] = self.fill(self.scenario.get("slot5_server", "localhost"))
        ini = ini.replace("{slot5_server}", self.values["slot5_server"])
        write_cp1251(server / "DbEngine.ini", ini.splitlines())
        shutil.copy(HERE / "sample/readme.txt", server / "readme.txt")

        engine = self.scenario.get("engine")
        binn = drive_c / "Program Files/Microsoft SQL Server/MSSQL/Binn"
        shutil.rmtree(binn.parent, ignore_errors=True)
        # Wine's "reg import" deletes "[-key]" sections in the 64-bit view whatever view it imports
        # into, so earlier scenarios' keys are deleted one by one in the view they were written to.
        self.delete_keys(ENGINE_KEYS + (MEDIA_KEY, CLIENT_TCP_KEY) + registry_fixture_keys(), self.env["LMR_REG_VIEW32"])
        lines = ["Windows Registry Editor Version 5.00", "",
                 "[%s]" % CLIENT_TCP_KEY, '"DefaultPort"=dword:%08x' % int(self.env["TDSPORT"]), ""]
        if engine is not None:
            binn.mkdir(parents=True)
            shutil.copy(self.args.engine_library, binn / "w95scm.dll")
            self.env["LMR_STANDIN_STATE"] = str(engine["state"])
            lines += ["[%s]" % ENGINE_KEYS[0], '"LoginMode"=dword:%08x' % (engine["login_mode"] & 0xFFFFFFFF),
                      '"DefaultCollationName"="%s"' % engine["collation"], "",
                      "[%s]" % ENGINE_KEYS[1], '"Start"=dword:%08x' % engine["start"], "",
                      "[%s]" % ENGINE_KEYS[2], '"SQLPath"="%s"' % SQL_PATH.replace("\\", "\\\\"), "",
                      # Its network libraries as setup leaves them: TCP/IP (port 1433) and named pipes
                      # (the hex(7) of a text that is not UTF-16 holds single-byte characters).
                      "[%s\\SuperSocketNetLib]" % ENGINE_KEYS[0],
                      '"ProtocolList"=hex(7):74,63,70,00,6e,70,00,00', "",
                      "[%s\\SuperSocketNetLib\\Tcp]" % ENGINE_KEYS[0], '"TcpPort"="1433"', ""]
        else:
            self.env.pop("LMR_STANDIN_STATE", None)
        if self.scenario.get("media_registered", True):
            lines += ["[%s]" % MEDIA_KEY, '@="%s"' % (INSTALL + r"\Client\axTavMedia.ocx").replace("\\", "\\\\"), ""]
        # The shipped exe is 32-bit: a machine's entries are in the registry's 32-bit view.
        self.import_registry("machine.reg", lines, self.env["LMR_REG_VIEW32"])
        for name in self.scenario.get("registry", []):
            text = (REGISTRY_FIXTURES / name).read_text(encoding="ascii")
            self.import_registry(name, text.splitlines(), self.env["LMR_REG_VIEW32"])
        if self.env["WINEARCH"] == "win64":
            # A decoy in the 64-bit view that a reader of the wrong view would report.
            decoy_keys = (ENGINE_KEYS[0], ENGINE_KEYS[2], MEDIA_KEY)
            self.delete_keys(decoy_keys, "/reg:64")
            decoy = ["Windows Registry Editor Version 5.00", "",
                     "[%s]" % ENGINE_KEYS[0], '"LoginMode"=dword:00000001',
                     '"DefaultCollationName"="Decoy_64bit_View"', "",
                     "[%s]" % ENGINE_KEYS[2], r'"SQLPath"="C:\\Decoy64"', "",
                     "[%s]" % MEDIA_KEY, r'@="C:\\Decoy64\\axTavMedia.ocx"', ""]
            self.import_registry("decoy64.reg", decoy, "/reg:64")

    def delete_keys(self, keys, view):
        for key in keys:
            self.wine_tool("reg", "delete", key, "/f", *filter(None, [view]))  # fails harmlessly where absent

    def import_registry(self, name, lines, view):
        reg = self.work / name
        reg.write_text("\r\n".join(lines), encoding="ascii")
        code, output = self.wine_tool("reg", "import", str(reg), *filter(None, [view]))
        if code != 0:
            raise Failure("reg import %s %s: %s" % (name, view, output))

    # --- the wizard ------------------------------------------------------------

    def prepare_work(self):
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)
        for f in (self.args.exe, self.args.skin, self.args.driver):
            shutil.copy(f, self.work)
        for kind in ("Func", "Proc", "Table"):
            shutil.copy(HERE / "sample" / ("DBObjects_%s.txt" % kind), self.work)
        if self.scenario.get("report_folder_stalls"):
            self.mount_stalling_folder()

    def mount_stalling_folder(self):
        """The folder the wizard runs in, and so writes its report to, on a file system
        whose every operation blocks while the stall flag exists; the program itself
        stays on the work folder."""
        backing, mount = self.work / "backing", self.work / "stalling"
        backing.mkdir()
        mount.mkdir()
        for kind in ("Func", "Proc", "Table"):
            shutil.copy(HERE / "sample" / ("DBObjects_%s.txt" % kind), backing)
        self.stall_flag = self.work / "stall.flag"
        process = subprocess.Popen(
            [PYTHON, str(ROOT / "tools/stalling_fs/stalling_fs.py"), str(backing), str(mount),
             "--stall-flag", str(self.stall_flag), "--lifetime", self.lifetime],
            stdout=subprocess.DEVNULL, stderr=open(self.work / "stalling_fs.log", "w"), start_new_session=True)

        def stop():
            if self.stall_flag.exists():
                self.stall_flag.unlink()
            self.stop_process(process)
            subprocess.run(["fusermount3", "-u", "-z", str(mount)], capture_output=True, check=False)
        self.standins.append(("stalling file system", stop))
        deadline = time.monotonic() + 10
        while not os.path.ismount(mount):
            if process.poll() is not None or time.monotonic() > deadline:
                raise Failure("the stalling file system did not mount (%s)" % (self.work / "stalling_fs.log"))
            time.sleep(0.1)
        self.files = mount

    def drive(self, step, commands, stage=None):
        """Runs gui_driver on the commands, then screenshots the screen."""
        ping = self.ping_limit()
        if ping is not None:
            # The window's answers to WM_NULL from a second thread, all through the step.
            commands = commands[:1] + ["ping-start"] + commands[1:] + ["ping-stop %d" % ping]
        step = self.step_prefix + step
        path = self.work / (step + ".cmd")
        path.write_text("\n".join(commands) + "\n", encoding="utf-8")
        started = time.monotonic()
        # Output to a file, not a pipe: Wine's helper processes would keep a pipe open.
        output = self.work / (step + ".out")
        try:
            with open(output, "wb") as out_file:
                done = subprocess.run([self.wine, Path(self.args.driver).name, path.name], cwd=self.work,
                                      env=self.env, stdout=out_file, stderr=subprocess.STDOUT, timeout=180)
        except subprocess.TimeoutExpired:
            done = None
        out = output.read_text(encoding="utf-8", errors="replace")
        if done is None:
            out += "FAIL: gui_driver did not finish within 180 s\n"
        self.step_seconds[step] = time.monotonic() - started
        for answer in re.findall(r"longest answer: (\d+) ms", out):
            self.longest_answers[step] = max(self.longest_answers.get(step, 0), int(answer))
        subprocess.run(["import", "-window", "root", str(self.work / (step + ".png"))], env=self.env,
                       capture_output=True, timeout=30)
        if stage:
            self.boxes[stage] = [l[5:] for l in out.splitlines() if l.startswith("box: ")]
        fails = [l for l in out.splitlines() if l.startswith("FAIL")]
        if fails or (done is not None and done.returncode != 0):
            self.failures += ["%s: %s" % (step, l) for l in fails or ["gui_driver exit %s" % done.returncode]]

    def ping_limit(self):
        """The longest answer allowed to WM_NULL, or None when nobody measures."""
        if self.args.ping:
            return 1 << 30
        return self.scenario.get("window_answers_within_ms")

    def check_step_times(self):
        for step, most in self.scenario.get("step_seconds_at_most", {}).items():
            took = self.step_seconds.get(step)
            print("%s: step %s took %.1f s (at most %d)" % (self.name, step, took or 0, most))
            if took is None or took > most:
                self.failures.append("step %s took %s s, more than %d" % (step, took, most))

    def run_stage(self, step, button, stage, then):
        """Presses a stage's button without waiting on it, answers every box
        that shows meanwhile (printing its text) until the window is enabled
        again, then checks the page."""
        self.drive(step, ["wait-window", "click-async %d" % button, "answer-all * 1"] + then, stage)

    def walk(self, s):
        """Drives the window as the run s describes; False when it stopped
        after the installation stage ("kill_after": "installation"), the
        window left open."""
        self.drive("01-system", ["wait-window", "wait-visible 201 1", "text 202 Начать"])
        self.run_stage("02-engine", 202, "system", ["wait-visible 301 1", "line 201 4 HardDrives: Complete"])
        self.run_stage("03-installation", 302, "engine", [
            "wait-visible 403 1", "line 301 4 Default Collation Name: Complite",
            "settext 403 " + INSTALL + r"\Server", "settext 406 " + INSTALL + r"\Client", "wait-enabled 410 1"])
        database_page = ["wait-visible 501 1", "count 501 5"]
        stall = s.get("report_folder_stalls")
        if stall:
            # The report folder stops taking writes as the installation stage starts: the
            # stage goes on, the window answers, and once the writes are held past the
            # notice bound one box names the folder; the folder answers after the stall.
            self.stall_flag.write_text("")
            threading.Timer(stall["seconds"], lambda: self.stall_flag.unlink()).start()
            self.drive("04-database", ["wait-window", "click-async 410", "wait-dialog LMRTSWizard",
                                       "dlg-prefix 65535 " + stall["box"], "dlg-click 1",
                                       "wait-dialog-gone"] + database_page, "installation")
        else:
            self.run_stage("04-database", 410, "installation", database_page)
        if s.get("kill_after") == "installation":
            return False
        if s.get("database_fails"):
            # The stage ended in an error: the page stays; the window is closed there.
            self.drive("05-database-failed", ["wait-window", "click-async 502", "wait-dialog LMRTSWizard",
                                              "answer-all LMRTSWizard 1", "wait-enabled 502 1", "visible 501 1"],
                       "database")
            self.drive("06-closed", ["wait-window", "close", "wait-gone"])
            return True
        if s.get("database_complete", True):
            database_checks = ["line 501 4 Check SP & FN: Complete"]
        else:
            database_checks = ["line 501 0 Connecting To MasterDB: "]
        database_checks = s.get("database_lines", database_checks)
        if "sa_password" in s.get("database", {}):
            # Refused again with the right password (Windows logins only): the second prompt is cancelled.
            cancel = ["wait-dialog Ошибка", "dlg-click 2", "wait-dialog-gone"] \
                if s["database"].get("windows_logins_only") else []
            self.drive("05-network", [
                "wait-window", "click-async 502", "wait-dialog Ошибка",
                "dlg-settext %d %s" % (PROMPT_EDIT_ID, s["database"]["sa_password"]),
                "dlg-click 1", "wait-dialog-gone"] + cancel + ["answer-all * 1", "wait-visible 601 1"]
                + database_checks, "database")
        else:
            self.run_stage("05-network", 502, "database", ["wait-visible 601 1"] + database_checks)
        if s.get("network_completes", True):
            self.run_stage("06-finished", 602, "network", [
                "wait-visible 603 1", "line 601 2 Lumaro Network Options: Complete", "enabled 602 0",
                "text 603 Закрыть"])
            if s.get("anonymized_copy"):
                # Made on the wizard's writer thread; the button is back once it is kept.
                self.drive("06-anonymized-copy", ["wait-window", "visible 606 1", "text 606 Обезличенная копия",
                                                  "click 606", "wait-enabled 606 1",
                                                  "text 607 Записана: LMRTSWizard.anon.*"])
            self.drive("07-closed", ["wait-window", "click 603", "wait-gone"])
        else:
            # The stage ended in an error: the page stays, "Закрыть" is not offered.
            # The box of the error that left the stage shows after the window is enabled again.
            self.drive("06-network-failed", ["wait-window", "click-async 602", "wait-dialog LMRTSWizard",
                                             "answer-all LMRTSWizard 1", "wait-enabled 602 1", "visible 603 0"],
                       "network")
            self.drive("07-closed", ["wait-window", "close", "wait-gone"])
        return True

    def watch_alone(self, step, main_expected, run):
        """Runs run() (which starts a wizard and waits for its end) while
        gui_driver watches that no window but the wizard's main one shows."""
        step = self.step_prefix + step
        flag, output = self.work / (step + ".flag"), self.work / (step + ".out")
        if flag.exists():
            flag.unlink()
        (self.work / (step + ".cmd")).write_text("alone %s %d\n" % (flag.name, int(main_expected)), encoding="utf-8")
        with open(output, "wb") as out_file:
            watcher = subprocess.Popen([self.wine, Path(self.args.driver).name, step + ".cmd"], cwd=self.work,
                                       env=self.env, stdout=out_file, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 30
            while "watching" not in output.read_text(errors="replace"):
                if watcher.poll() is not None or time.monotonic() > deadline:
                    raise Failure("gui_driver did not start watching (%s)" % output)
                time.sleep(0.05)
            run()
        finally:
            flag.write_text("")
            try:
                watcher.wait(30)
            except subprocess.TimeoutExpired:
                watcher.kill()
        out = output.read_text(encoding="utf-8", errors="replace")
        self.failures += ["%s: %s" % (step, l) for l in out.splitlines()
                          if l.startswith("FAIL") or l.startswith("other window")]

    def run_without_buttons(self, args, cwd, env, step, main_window):
        """One run of the wizard with these arguments, a main window expected
        to show (its own, or another wizard's) or not; answers its exit code
        and what it wrote to its standard output."""
        console = self.work / (self.step_prefix + step + "-console.txt")
        program = str(self.work / Path(self.args.exe).name)
        result = {}

        def run():
            with open(console, "wb") as out:
                wizard = subprocess.Popen([self.wine, program, *args], cwd=cwd, env=env, stdout=out,
                                          stderr=open(self.work / (self.step_prefix + step + "-wine.log"), "w"))
            try:
                result["code"] = wizard.wait(AUTO_SECONDS)
            except subprocess.TimeoutExpired:
                self.failures.append("%s: the wizard did not end within %d s" % (step, AUTO_SECONDS))
                subprocess.run([self.wineserver, "-k"], env=self.env, check=False)
                wizard.wait(10)
        self.watch_alone(step, main_window, run)
        return result.get("code"), console.read_text(encoding="utf-8", errors="replace")

    def run_unattended(self, s):
        auto = s["auto"]
        args = [self.fill(a) for a in auto["args"]]
        env = dict(self.env, **{k: self.fill(v) for k, v in auto.get("environment", {}).items()})
        out = auto.get("out_folder")
        if out:
            self.files = self.work / out
            self.files.mkdir(exist_ok=True)
        self.exit_code, self.console = self.run_without_buttons(args, self.work, env, "auto", True)

    def check_exit(self, s, doc):
        """The exit code of a run without buttons: one the scenario allows, the
        one its findings give, and told on its standard output with the summary."""
        allowed = s["auto"]["exit_codes"]
        if self.exit_code not in allowed:
            self.failures.append("exit code %s, expected one of %s" % (self.exit_code, allowed))
        if doc is not None:
            stages_done = all(doc["stages"].get(k) == "done" for k in STAGES)
            verdicts = {f["verdict"] for f in doc["findings"]}
            given = 3 if not stages_done else 2 if "error" in verdicts else 1 if "warning" in verdicts else 0
            if self.exit_code != given:
                self.failures.append("exit code %s, but the findings give %d" % (self.exit_code, given))
        lines = [l for l in self.console.splitlines() if l.strip()]
        match = CONSOLE_LINE.fullmatch(lines[0].strip()) if len(lines) == 1 else None
        summary = self.files / PAGE
        if not match or int(match.group(1)) != self.exit_code:
            self.failures.append("standard output %r, expected one line with exit code %s" % (self.console,
                                                                                              self.exit_code))
        elif not match.group(2).endswith("; summary " + self.windows_path(summary)):
            self.failures.append("the line %r does not name the summary %s" % (lines[0], self.windows_path(summary)))

    def windows_path(self, path):
        """A host path as the wizard under Wine names it."""
        code, output = self.wine_tool("winepath", "-w", str(path))
        return output.strip().splitlines()[-1] if code == 0 and output.strip() else str(path)

    def run_refused(self, s):
        """Command lines the wizard must refuse before it touches anything: each
        ends with code 4 and the reason on its standard output, no window shows,
        and the folder's files (an earlier run's) stay as they were."""
        folder = self.work / "refused"
        folder.mkdir()
        for name, text in ((REPORT, "<earlier/>"), (FINDINGS, "{}"), (PAGE, "<html>earlier</html>")):
            (folder / name).write_text(text)
        for n, line in enumerate(s.get("refused_lines", [])):
            self.refused_run("refused-%d" % n, [self.fill(a) for a in line], folder, None, False)
        if s.get("held_report"):
            # A wizard at its window holds the report: a run without buttons started
            # beside it ends at once, touching nothing of either.
            first = subprocess.Popen([self.wine, str(self.work / Path(self.args.exe).name)], cwd=folder,
                                     env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=open(self.work / "held-wine.log", "w"))
            try:
                self.drive("held-first-shown", ["wait-window", "visible 201 1"])
                self.refused_run("refused-held", [self.fill(a) for a in s["auto"]["args"]], folder,
                                 "Cannot create file " + REPORT, True)
                self.drive("held-first-closed", ["wait-window", "close", "wait-gone"])
                first.wait(30)
            finally:
                if first.poll() is None:
                    subprocess.run([self.wineserver, "-k"], env=self.env, check=False)
                    first.wait(10)

    def refused_run(self, step, args, folder, reason, other_wizard):
        def snapshot():
            return {p.name: (p.read_bytes(), p.stat().st_mtime_ns) for p in sorted(folder.iterdir())}
        before = snapshot()
        code, console = self.run_without_buttons(args, folder, self.env, step, other_wizard)
        if code != 4:
            self.failures.append("%s %s: exit code %s, expected 4" % (step, args, code))
        lines = [l for l in console.splitlines() if l.strip()]
        if len(lines) != 1 or not lines[0].startswith("LMRTSWizard: exit code 4: ") or \
                (reason and reason not in lines[0]):
            self.failures.append("%s %s: standard output %r" % (step, args, console))
        if snapshot() != before:
            self.failures.append("%s %s: the folder's files changed" % (step, args))

    def run_wizard(self, s):
        if s.get("auto"):
            self.run_unattended(s)
            return
        program = Path(self.args.exe).name if self.files == self.work else str(self.work / Path(self.args.exe).name)
        wizard = subprocess.Popen([self.wine, program], cwd=self.files, env=self.env,
                                  stdout=subprocess.DEVNULL,
                                  stderr=open(self.work / (self.step_prefix + "wine.log"), "w"))
        try:
            if self.args.manual:
                wizard.wait()
            elif self.walk(s):
                wizard.wait(30)
            else:
                # The loader's process is the exe's own: SIGKILL ends the wizard mid-run, as a
                # crash or the task manager would, with no chance to finish its files.
                wizard.kill()
                wizard.wait(10)
                if wizard.returncode != -signal.SIGKILL:
                    self.failures.append("the wizard ended with %s, not by the kill" % wizard.returncode)
        except subprocess.TimeoutExpired:
            self.failures.append("the wizard did not end after its window closed")
        finally:
            if wizard.poll() is None:
                subprocess.run([self.wineserver, "-k"], env=self.env, check=False)
                wizard.wait(10)

    # --- checks -----------------------------------------------------------------

    def secrets(self):
        """What neither the report nor the findings files may hold."""
        return [PRODUCT_PASSWORD, PROXY_PASSWORD, self.scenario.get("database", {}).get("sa_password")]

    def check_report(self, s):
        """The report of the run s: against its template when s names one
        (a killed run's report is cut off and only kept free of passwords)."""
        report_path = self.files / REPORT
        if not report_path.exists():
            raise Failure("no report")
        report = report_path.read_bytes()
        for secret in filter(None, self.secrets()):
            if secret.encode("cp1251") in report:
                self.failures.append("the password %r appears in the report" % secret)
        if s.get("kill_after"):
            return report
        if self.args.client_files:
            added = len(re.findall(rb"<File\d+>added\d+\.", report))
            if added != self.args.client_files:
                self.failures.append("%d of the %d added client files reported" % (added, self.args.client_files))
        elif s["expected"] is not None:
            template = (HERE / "expected" / s["expected"]).read_text(encoding="utf-8")
            template = report_check.expand_includes(template, HERE / "expected")
            try:
                report_check.check(report, template, self.values)
            except report_check.Mismatch as e:
                self.failures.append("report differs from expected/%s %s" % (s["expected"], e))
        lint = subprocess.run(["xmllint", "--noout", str(report_path)], capture_output=True, text=True)
        if lint.returncode != 0:
            self.failures.append("report is not well-formed: " + lint.stderr.strip())
        systeminfo = subprocess.run([PYTHON, str(ROOT / "tests/shell/check-systeminfo.py"), str(report_path),
                                     self.env["WINEPREFIX"]], capture_output=True, text=True)
        if systeminfo.returncode != 0:
            self.failures.append("SystemInfo disagrees with the host: " + systeminfo.stdout.strip())
        return report

    def check_boxes(self, s, report):
        expected = s.get("boxes", {})
        for stage in ("system", "engine", "installation", "database", "network"):
            got = self.boxes.get(stage, [])
            if stage == "network" and expected.get("network") == "ConnectionError":
                lines = [l.decode("cp1251") for l in re.findall(rb"<ConnectionError>([^<]*)</ConnectionError>",
                                                                   report)]
                want = ["ConnectionError: " + l for l in lines]
                if not lines or got != want:
                    self.failures.append("network error boxes %r, expected one per ConnectionError %r" % (got, want))
            elif isinstance(expected.get(stage), str):
                if not (len(got) == 1 and re.fullmatch(expected[stage], got[0], re.S)):
                    self.failures.append("%s stage boxes %r, expected one matching %r" % (stage, got, expected[stage]))
            elif got:
                self.failures.append("%s stage showed unexpected boxes %r" % (stage, got))

    def check_requests(self):
        want = self.scenario.get("service_requests", {})
        log_path = self.work / "online/requests.log"
        log = log_path.read_text(encoding="latin-1") if log_path.exists() else ""
        requests = [r for r in log.split("\n\n") if r.strip()]
        heads = [r for r in requests if r.startswith("HEAD /lumaro/LMROLClientServer.dll HTTP/1.")]
        if len(requests) != want.get("count", 0) or len(heads) != len(requests):
            self.failures.append("online service requests %r, expected %d HEAD of the service path"
                                 % (requests, want.get("count", 0)))
        through_proxy = [r for r in heads if re.search(r"^Via: .*tinyproxy", r, re.M)]
        if len(through_proxy) != (len(heads) if want.get("via_proxy") else 0):
            self.failures.append("requests through the proxy: %d of %d" % (len(through_proxy), len(heads)))
        if want.get("via_proxy"):
            proxy_log = (self.work / "proxy/tinyproxy.log").read_text(errors="replace")
            if "HEAD http://%s/lumaro/LMROLClientServer.dll" % self.values["service"] not in proxy_log:
                self.failures.append("the proxy forwarded no HEAD request of the service")

    def check_findings(self, s, previous):
        """The findings files of the run s (previous: the findings document
        of the run before in this folder, or None) and their page rendered by
        Chromium. Answers the findings document, None when it is unusable."""
        findings, page = self.files / FINDINGS, self.files / PAGE
        missing = [f.name for f in (findings, page) if not f.exists()]
        if missing:
            self.failures.append("no %s beside the report" % " and no ".join(missing))
            return None
        expected = s.get("findings")
        if expected is not None:
            # Words the run's values stand in ({service}, {proxy_port}) are put in.
            expected = json.loads(self.fill(json.dumps(expected)))
        doc, problems = findings_check.check_files(findings.read_bytes(), page.read_bytes(), expected, previous,
                                                   self.secrets(), database_names())
        self.failures += ["findings: " + p for p in problems]
        if doc is None:
            return None
        screenshot = self.work / (self.step_prefix + "summary.png")
        self.chromium(page, "--screenshot=" + str(screenshot))
        if not screenshot.exists():
            self.failures.append("Chromium wrote no %s" % screenshot.name)
        else:
            size = subprocess.run(["identify", "-format", "%w %h %k", str(screenshot)], capture_output=True,
                                  text=True).stdout.split()
            # A page that rendered shows text: many shades where a blank one has one.
            if len(size) != 3 or size[:2] != ["1000", "1600"] or int(size[2]) < 32:
                self.failures.append("%s is %s (width, height, colours): not the rendered page"
                                     % (screenshot.name, size))
        dom = self.chromium(page, "--dump-dom")
        (self.work / (self.step_prefix + "summary-dom.html")).write_text(dom, encoding="utf-8")
        self.failures += ["findings: " + p for p in findings_check.check_rendered(dom, doc)]
        return doc

    def chromium(self, page, *what):
        """Runs headless Chromium on the page in a new empty profile and
        answers what it printed; stopped, with whatever it started, after
        CHROMIUM_SECONDS."""
        if not os.access(CHROMIUM, os.X_OK):
            raise Failure("no %s: scripts/install-deps installs Debian's chromium" % CHROMIUM)
        log = self.work / (self.step_prefix + "chromium.log")
        with tempfile.TemporaryDirectory(prefix="lmr-chromium-") as profile, \
                tempfile.TemporaryFile() as output, open(log, "ab") as errors:
            process = subprocess.Popen([CHROMIUM, *CHROMIUM_FLAGS, "--user-data-dir=" + profile, *what,
                                        page.as_uri()], stdout=output, stderr=errors, start_new_session=True)
            try:
                process.wait(CHROMIUM_SECONDS)
            except subprocess.TimeoutExpired:
                self.failures.append("Chromium %s did not end within %d s" % (" ".join(what), CHROMIUM_SECONDS))
            finally:
                # Its own session: the group holds the browser and every helper it started.
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
            if process.returncode not in (0, -signal.SIGKILL):
                self.failures.append("Chromium %s exited with %d (%s)" % (" ".join(what), process.returncode,
                                                                          log.name))
            output.seek(0)
            return output.read().decode("utf-8", errors="replace")

    def run_and_check(self, s, previous):
        """One run of the wizard in the work folder and the checks of what it
        left; answers its findings document."""
        self.boxes = {}
        if s.get("refused_lines") is not None:
            self.run_refused(s)
            return None
        self.run_wizard(s)
        if self.args.manual:
            return None
        report = self.check_report(s)
        self.check_boxes(s, report)
        if s.get("anonymized_copy"):
            users = [PROXY_USER] if s.get("proxy") else []
            self.failures += ["anonymized copy: " + p for p in anonymized_check.check(self.files, users)]
        doc = self.check_findings(s, previous)
        if s.get("auto"):
            self.check_exit(s, doc)
            self.check_no_secret_anywhere()
        return doc

    def check_no_secret_anywhere(self):
        """No password in any file of the folder the run wrote to, nor in what it printed.
        The programs the test put there hold the product's own login as a constant."""
        programs = {Path(f).name for f in (self.args.exe, self.args.skin, self.args.driver)}
        texts = [(p.name, p.read_bytes()) for p in self.files.iterdir() if p.is_file() and p.name not in programs]
        texts.append(("standard output", self.console.encode("utf-8")))
        for secret in filter(None, self.secrets()):
            for name, data in texts:
                if any(secret.encode(code) in data for code in ("cp1251", "utf-8", "utf-16-le")):
                    self.failures.append("the password %r appears in %s" % (secret, name))

    def check_sa_logins(self):
        """With the SA password from the environment: the empty one was refused,
        then the variable's reached the engine and was taken."""
        log = (self.work / "database/standin.log").read_text(errors="replace")
        sa_sessions, sa = set(), []
        for spid, what in re.findall(r"^\S+ \[(\d+)\] (.*)$", log, re.M):
            if what.startswith("login user='SA'"):
                sa_sessions.add(spid)
            elif spid in sa_sessions and (what.startswith("login ok") or what.startswith("login refused")):
                sa.append("ok" if what.startswith("login ok") else "refused")
        if sa[:1] != ["refused"] or "ok" not in sa:
            self.failures.append("the engine saw no refused SA login followed by one taken: %r" % sa)

    def run_earlier(self):
        """The run before the scenario's own in the same folder, with the
        engine stand-in in the state it names; its files kept as earlier-*."""
        s = dict(self.scenario, **self.scenario["earlier_run"])
        self.env["LMR_STANDIN_STATE"] = str(s["engine_state"])
        self.step_prefix = "earlier-"
        doc = self.run_and_check(s, None)
        for name in (REPORT, FINDINGS, PAGE, anonymized_check.COPIES[REPORT], anonymized_check.MAP):
            if (self.files / name).exists():
                shutil.copy(self.files / name, self.work / ("earlier-" + name))
        self.env["LMR_STANDIN_STATE"] = str(self.scenario["engine"]["state"])
        self.step_prefix = ""
        return doc

    def check_previous_file(self, earlier):
        """The earlier run's findings file, moved aside as the later one started."""
        kept, previous = self.work / ("earlier-" + FINDINGS), self.files / PREVIOUS
        if not previous.exists():
            self.failures.append("no %s after a second run" % PREVIOUS)
        elif kept.exists() and previous.read_bytes() != kept.read_bytes():
            self.failures.append("%s is not the earlier run's findings file" % PREVIOUS)
        if earlier is None:
            self.failures.append("the earlier run left no findings to compare with")

    def check_later_copy(self):
        """The copy of the second run in the folder against the first's."""
        earlier_map = self.work / ("earlier-" + anonymized_check.MAP)
        earlier_copy = self.work / ("earlier-" + anonymized_check.COPIES[REPORT])
        if not earlier_map.exists() or not earlier_copy.exists():
            self.failures.append("the earlier run left no anonymized copy")
            return
        self.failures += ["anonymized copies of two runs: " + p for p in anonymized_check.check_later_run(
            earlier_map.read_text(encoding="utf-8-sig"), self.files, earlier_copy.read_bytes())]

    # --- the whole run ----------------------------------------------------------

    def execute(self):
        started = time.monotonic()
        self.prepare_work()
        try:
            self.start_online_service()
            if self.scenario.get("proxy"):
                self.start_proxy()
            self.start_database()
            if self.scenario.get("silent_peer"):
                self.start_silent_peer()
            self.prepare_machine()
            twice = "earlier_run" in self.scenario and not self.args.manual
            earlier = self.run_earlier() if twice else None
            self.run_and_check(self.scenario, earlier)
            if twice:
                self.check_previous_file(earlier)
                if self.scenario.get("anonymized_copy"):
                    self.check_later_copy()
        finally:
            self.stop_standins()
        if self.args.manual:
            return 0
        self.check_step_times()
        if self.ping_limit() is not None:
            answers = self.longest_answers
            print("%s: the window's longest answer to WM_NULL: %d ms (%s)" % (
                self.name, max(answers.values(), default=0),
                ", ".join("%s %d ms" % (step, ms) for step, ms in sorted(answers.items()))))
        self.check_requests()
        if self.scenario.get("auto", {}).get("environment", {}).get("LMRTSWIZARD_SA_PASSWORD"):
            self.check_sa_logins()
        for f in self.failures:
            print("FAIL: %s: %s" % (self.name, f))
        print("%s: %s in %.1f s; report and screenshots in %s" % (
            self.name, "failed" if self.failures else "ok", time.monotonic() - started, self.work))
        return 1 if self.failures else 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario")
    for option in ("exe", "skin", "driver", "engine-library", "samples", "prefix", "work"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--manual", action="store_true")
    parser.add_argument("--ping", action="store_true",
                        help="measure the window's answers to WM_NULL through the whole walk")
    parser.add_argument("--client-files", type=int, default=0, metavar="N",
                        help="add N files to the client folder (the report is then checked for them, "
                             "not against the expected one)")
    args = parser.parse_args(argv)
    if not os.environ.get("DISPLAY"):
        os.execv(str(ROOT / "scripts/with-display"), [str(ROOT / "scripts/with-display"), PYTHON, __file__] + argv)
    scenarios = json.loads((HERE / "scenarios.json").read_text(encoding="utf-8"))
    if args.scenario not in scenarios:
        print("unknown scenario %s; known: %s" % (args.scenario, ", ".join(scenarios)))
        return 2
    run = Run(args.scenario, scenarios[args.scenario], args)
    # A stopped run still stops its stand-ins (the finally blocks).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        return run.execute()
    except Failure as e:
        print("FAIL: %s: %s" % (args.scenario, e))
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
