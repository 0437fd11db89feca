#!/usr/bin/python3
"""Drives the real vorsend window from outside, as a user would, against the
simulated phone: Search, Communicate, one query in each reply mode, a send
to two recipients, and a send whose first PDU is spoilt on the line. Checks
what the phone received and what the window's logs show, and keeps a
screenshot of every step.

Exit status: 0 all checks passed, 1 a check failed, 77 a tool is missing."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pngpixels  # noqa: E402
import windowlayout  # noqa: E402
from linerelay import LineRelay  # noqa: E402
from phone import SimPhone  # noqa: E402
from xsession import Screenshots, XServer, end_process, missing_tools, wait_until  # noqa: E402

TITLE = 'Quenzar SMS Sender  Version 5.60'
BOX_TITLE = 'Quenzar SMS Sender'
SIGNATURE = ' SMS Sent by PC Using Quenzar_SMS_Sender of www.quenzar.example.org'
SEPARATOR = '-' * 23
TEAL = windowlayout.TEAL

CENTRE = '447700900999'
FIRST = '4915112345678'
SECOND = '07700900123'
MESSAGE = 'Hello from the end-to-end test'
# The program pauses 50 ms between the AT+CMGS line and its PDU. The phone's
# clock sees less when it reads the line late (a busy machine, a sanitizer
# build), never more than the pause plus that delay; writes back to back would
# show about 0 ms. So the check asks for most of the pause, not all of it;
# the exact 50 ms are checked in-process by tst_send.
MIN_PAUSE = 0.035


class CheckFailed(Exception):
    pass


class Run:
    def __init__(self, args):
        self.args = args
        self.checks = 0
        self.x = None
        self.phone = None
        self.relay = None
        self.vorsend = None

    # ---- plumbing -------------------------------------------------------

    def check(self, condition, message):
        self.checks += 1
        if not condition:
            raise CheckFailed(message)

    def step(self, text):
        print(f'e2e: {text}', flush=True)

    def shot(self, name, wid=None):
        path = self.shots.take(wid or self.wid, name)
        print(f'e2e:   screenshot {path}', flush=True)

    def picture(self):
        return pngpixels.read_png(self.shots.probe(self.wid))

    def click(self, name):
        self.x.click(self.wid, *self.layout.centre(name))

    def rich_point(self):
        # RichEdit2 is docked to the bottom of its page, below a teal strip.
        return self.layout.page_point(400, self.rich_top - self.layout.page_top + 60)

    def copy_box(self, name, what, test, timeout=30):
        """Selects all of a text box, copies it and returns the clipboard's
        text once test(text) holds; polls, as replies take their time."""
        point = self.rich_point() if name == 'RichEdit2' else self.layout.centre(name)
        last = ['']

        def probe():
            self.x.clear_clipboard()
            self.x.click(self.wid, *point)
            self.x.key('ctrl+a')
            self.x.key('ctrl+c')
            last[0] = self.x.clipboard()
            return (last[0],) if test(last[0]) else None  # a tuple, so that '' counts as found
        try:
            return wait_until(f'{name} to show {what}', probe, timeout, interval=0.3)[0]
        except TimeoutError as e:
            raise CheckFailed(f'{e}; it holds {last[0]!r}') from None

    def show_page(self, index):
        # Page 2's teal strip between its buttons and RichEdit2 is the first
        # page's modem log (white): one pixel tells the pages apart.
        probe = self.layout.page_point(400, 240)
        want_teal = index == 1
        self.x.click(self.wid, *self.layout.tab_point(index))
        wait_until(f'page {index + 1} to come to the front',
                   lambda: (self.picture().rgb(*probe) == TEAL) == want_teal, 30, interval=0.2)

    def type_into(self, name, text):
        self.click(name)
        self.x.key('ctrl+a')
        if text:
            self.x.type_text(text)
        else:
            self.x.key('BackSpace')
        got = self.copy_box(name, repr(text), lambda t: t == text)
        self.check(got == text, f'{name} holds {got!r}, not {text!r}')

    def choose_gsm(self, index):
        """Selects entry "GSM index" of the device selector by keyboard."""
        current = int(self.copy_box('ComboBox2', 'a GSM entry', lambda t: re.fullmatch(r'GSM \d+', t)).split()[1])
        steps = index - current
        for _ in range(abs(steps)):
            self.click('ComboBox2')
            self.x.key('Down' if steps > 0 else 'Up')
        self.copy_box('ComboBox2', f'"GSM {index}"', lambda t: t == f'GSM {index}')

    def send_and_close_box(self):
        """Send Message, then closes the modal box that ends the send: the text
        sent, or the error naming each box (its text is in the screenshot; Qt
        offers no copy of it on X11)."""
        self.click('Button38')
        box = self.x.wait_window(BOX_TITLE, 60)
        self.shot('message-box', box)
        self.x.focus(box)
        self.x.key('Return')
        self.x.wait_window_gone(box, BOX_TITLE)

    # ---- the run --------------------------------------------------------

    def start(self):
        self.x = XServer(use_current=self.args.use_display)
        self.shots = Screenshots(self.x, self.args.grabwindow, self.args.shots)
        self.workdir = tempfile.mkdtemp(prefix='vorsend-e2e-')
        # With --reports the phone also sends a status report for each message
        # (+CDS, as a phone whose AT+CNMI routes them does).
        reports = ['--report', 'delivered', '--cnmi', '2,1,0,1,0'] if self.args.reports else []
        self.phone = SimPhone(self.args.simphone, self.workdir,
                              extra_args=['--no-chunk', '--profile', self.args.profile] + reports)
        self.relay = LineRelay(self.phone.device)
        self.step(f'phone on {self.phone.device}, spoiling relay on {self.relay.device}, display {self.x.display}')
        env = self.x.env()
        env['VORSEND_EXTRA_PORTS'] = f'{self.phone.device}:{self.relay.device}'
        # Pseudo-terminals sort before the system's /dev/tty* ports.
        order = sorted([self.phone.device, self.relay.device], key=str.lower)
        self.direct_gsm = order.index(self.phone.device) + 1
        self.relay_gsm = order.index(self.relay.device) + 1
        self.vorsend = subprocess.Popen([self.args.vorsend], env=env)
        self.wid = self.x.wait_window(TITLE, 60)
        self.step(f'window {self.wid} at {self.x.geometry(self.wid)}')

    def measure(self):
        rects = windowlayout.form_geometry(self.args.ui)

        def layout():
            # The window may be mapped before it is first painted.
            try:
                return windowlayout.WindowLayout(self.picture(), rects)
            except RuntimeError:
                return None
        self.layout = wait_until('the window to be painted with its pages', layout, 30, interval=0.3)
        self.step(f'page origin {self.layout.page_left},{self.layout.page_top}; tab captions at x {self.layout.tabs}')
        self.shot('start')

    def search(self):
        self.step('Search')
        self.click('Button23')
        log = self.copy_box('Memo1', '"Finished"', lambda t: 'Finished' in t).splitlines()
        self.shot('search')
        found = re.fullmatch(r'Number Of GSM Found = (\d+)', log[2] if len(log) > 2 else '')
        self.check(found is not None, f'search log line 3 is not a count: {log}')
        n = int(found.group(1))
        self.check(n >= 2, f'the search found {n} ports; the phone and the relay make two')
        expected = ([SEPARATOR, 'Searching Installed GSM', f'Number Of GSM Found = {n}', SEPARATOR,
                     'Checking Availability'] + [f'GSM {i} Available ' for i in range(1, n + 1)]
                    + [SEPARATOR, 'Finished', SEPARATOR])
        self.check(log == expected, f'search log {log} is not {expected}')
        self.copy_box('ComboBox2', '"GSM 1" after the search', lambda t: t == 'GSM 1')

    def communicate(self, gsm, via):
        self.step(f'Communicate with GSM {gsm} ({via})')
        self.choose_gsm(gsm)
        mark = self.phone.mark()
        self.click('Button24')
        got = self.phone.wait_lines('AT+GMI and AT+GMM at the phone', mark,
                                    lambda ls: len(SimPhone.commands(ls)) >= 2)
        self.check(SimPhone.commands(got)[:2] == ['AT+GMI', 'AT+GMM'],
                   f'the phone saw {SimPhone.commands(got)} after Communicate')

    def queries(self):
        self.show_page(1)
        self.shot('send-sms-page')
        self.rich_top = self._measure_rich_top()
        self.step('Clear, then Model ID (reply mode "hard")')
        self.click('Button2')
        mark = self.phone.mark()
        self.click('Button18')
        self.phone.wait_lines('AT+GMM at the phone', mark, lambda ls: SimPhone.commands(ls) == ['AT+GMM'])
        text = self.copy_box('RichEdit2', 'the model', lambda t: 'SP-100' in t)
        self.shot('model-id')
        self.check('Simphone Devices' not in text, f'"Clear" left the maker in the response display: {text!r}')
        self.check_no_line_breaks_kept(text, 'Model ID')

        self.step('Operator (reply mode "info")')
        mark = self.phone.mark()
        self.click('Button31')
        self.phone.wait_lines('AT+COPS? at the phone', mark, lambda ls: SimPhone.commands(ls) == ['AT+COPS?'])
        text = self.copy_box('RichEdit2', 'the operator', lambda t: 'Simnet Mobile' in t)
        self.shot('operator')
        self.check('Simnet Mobile' in text.splitlines(), f'the operator is not shown alone on a line: {text!r}')
        self.check('+COPS:' not in text, f'mode "info" showed more than the quoted text: {text!r}')

        self.step('Battery Capacity (reply mode left as it was)')
        mark = self.phone.mark()
        self.click('Button19')
        self.phone.wait_lines('AT+CBC at the phone', mark, lambda ls: SimPhone.commands(ls) == ['AT+CBC'])
        text = self.copy_box('RichEdit2', 'the battery', lambda t: re.search(r'\+CBC: \d+,\d+', t))
        self.shot('battery')
        self.check_no_line_breaks_kept(text, 'Battery Capacity after Operator')

    def _measure_rich_top(self):
        pic = self.picture()
        x, y = self.layout.page_point(400, 240)
        while y < pic.height and pic.rgb(x, y) == TEAL:
            y += 1
        self.check(y < pic.height, 'no response display below the Send SMS buttons')
        return y

    def check_no_line_breaks_kept(self, text, what):
        # Filtered replies lose their CR LF: no empty line, and a final "OK"
        # never stands alone (it is dropped, or joined to the reply).
        lines = text.splitlines()
        self.check('' not in lines and 'OK' not in lines,
                   f'after {what} the display kept line breaks of a reply: {lines}')

    def fill_in(self):
        self.step('Fill in the centre, two recipients and the message')
        self.type_into('Edit7', CENTRE)
        self.type_into('Edit8', FIRST)
        self.type_into('Edit1', SECOND)
        self.type_into('Edit2', '')
        self.type_into('Memo3', MESSAGE)
        self.shot('filled-in')

    def send(self):
        self.step('Send Message to two recipients')
        mark = self.phone.mark()
        chunks_before = len(self.phone.received_chunks())
        self.send_and_close_box()
        got = self.phone.wait_lines('two messages at the phone', mark, lambda ls: len(SimPhone.messages(ls)) >= 2)
        self.shot('sent')
        text = MESSAGE + SIGNATURE
        expected = [dict(centre='+' + CENTRE, to=FIRST, text=text), dict(centre='+' + CENTRE, to=SECOND, text=text)]
        self.check(SimPhone.messages(got) == expected, f'the phone received {SimPhone.messages(got)}, not {expected}')
        order = [line.split()[1].split('=')[0] if line.startswith('CMD ') else 'SMS' for line in got
                 if line.startswith(('CMD ', 'SMS '))]
        # PDU mode first on this link, then one exchange after the other
        self.check(order == ['AT+CMGF', 'AT+CMGS', 'SMS', 'AT+CMGS', 'SMS'],
                   f'the phone saw the writes in this order: {got}')
        self.check_pauses(self.phone.received_chunks()[chunks_before:])
        self.copy_box('RichEdit2', 'the two message references', lambda t: t.count('+CMGS:') >= 2)
        if self.args.reports:
            self.copy_box('RichEdit2', 'a delivery report for each message', lambda t: t.count('+CDS:') >= 2)
            self.shot('delivery-reports')

    def check_pauses(self, chunks):
        """Each AT+CMGS line, then a pause (see MIN_PAUSE), in a read of its
        own, the PDU: times are the phone's, from its log."""
        tokens = [(i, t, tok) for i, (t, chunk) in enumerate(chunks)
                  for tok in re.findall(r'<[0-9A-Z]{2}>|<CR>|<LF>|.', chunk)]
        stream = ''.join(tok if len(tok) == 1 else '\0' for _, _, tok in tokens)
        starts = [m.start() for m in re.finditer(r'AT\+CMGS=\d+', stream)]
        self.check(len(starts) == 2, f'the phone read {len(starts)} AT+CMGS lines: {chunks}')
        for s in starts:
            cr = next(k for k in range(s, len(tokens)) if tokens[k][2] == '<CR>')
            self.check(cr + 1 < len(tokens), 'no PDU after an AT+CMGS line')
            (line_read, line_time, _), (pdu_read, pdu_time, _) = tokens[cr], tokens[cr + 1]
            self.check(pdu_read != line_read, f'the PDU came in the same read as its AT+CMGS line: {chunks[line_read]}')
            gap = pdu_time - line_time
            self.step(f'  pause between AT+CMGS and its PDU at the phone: {gap * 1000:.0f} ms')
            self.check(gap >= MIN_PAUSE, f'only {gap * 1000:.0f} ms between AT+CMGS and its PDU')

    def spoilt_send(self):
        self.step('Spoilt PDU: the relay drops the last octet of the first PDU')
        self.show_page(0)
        self.communicate(self.relay_gsm, 'the spoiling relay')
        self.show_page(1)
        self.click('Button2')
        self.relay.spoil_next_pdu()
        mark = self.phone.mark()
        self.send_and_close_box()
        got = self.phone.wait_lines('a refusal and a message at the phone', mark,
                                    lambda ls: SimPhone.refusals(ls) and SimPhone.messages(ls))
        refusals = SimPhone.refusals(got)
        self.check(len(refusals) == 1 and refusals[0].startswith('+CMS ERROR: '), f'the phone answered {got}')
        self.check([m['to'] for m in SimPhone.messages(got)] == [SECOND],
                   f'after the spoilt one the phone received {SimPhone.messages(got)}')
        # With reports, the sent one's report comes after its result: wait for
        # it, or the modem log read next would hold one line more.
        shown = self.copy_box('RichEdit2', refusals[0],
                              lambda t: refusals[0] in t and '+CMGS:' in t and ('+CDS:' in t or not self.args.reports))
        self.shot('refused')
        self.show_page(0)
        log = self.copy_box('Memo2', 'the same lines as the response display', lambda t: t == shown)
        self.shot('modem-log')
        self.check(log == shown, 'the modem log differs from the response display')

    def finish(self):
        self.check(self.vorsend.poll() is None, f'vorsend ended by itself with status {self.vorsend.returncode}')
        # The phone reports any byte that came before its prompt or while a
        # command was still running: a send, which waits for each answer,
        # causes none. (Communicate writes its two queries back to back.)
        early = [line for line in self.phone.snapshot()
                 if line.startswith(('EARLY INPUT', 'ABORTED')) and 'AT+CMG' in line]
        self.check(not early, f'the phone got bytes of a send while busy: {early}')

    def stop(self):
        end_process(self.vorsend)
        if self.relay:
            self.relay.stop()
        if self.phone:
            self.phone.stop()
        if self.x:
            self.x.stop()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument('--vorsend', required=True)
    p.add_argument('--simphone', required=True)
    p.add_argument('--grabwindow', required=True)
    p.add_argument('--ui', default=os.path.join(here, '..', '..', 'vorsend', 'ComMainForm.ui'))
    p.add_argument('--shots', required=True, help='folder for the screenshots')
    p.add_argument('--use-display', action='store_true', help='use $DISPLAY instead of starting Xvfb')
    p.add_argument('--reports', action='store_true',
                   help='the phone sends a delivery report (+CDS) for each message it takes')
    p.add_argument('--profile', default='handset',
                   help="the simulated phone's manners (simphone --profile): handset by default, real timing")
    args = p.parse_args()

    missing = missing_tools()
    if missing:
        print(f'e2e: skipped, missing {" ".join(missing)} (scripts/deps.sh test installs them)')
        return 77
    run = Run(args)
    started = time.monotonic()
    try:
        run.start()
        run.measure()
        run.search()
        run.communicate(run.direct_gsm, 'the phone directly')
        run.shot('communicated')
        run.queries()
        run.fill_in()
        run.send()
        run.spoilt_send()
        run.finish()
    except (CheckFailed, TimeoutError, RuntimeError, OSError, subprocess.SubprocessError) as e:
        print(f'e2e: FAILED after {run.checks} checks: {e}', flush=True)
        try:
            run.shot('failure')
        except Exception as shot_error:  # noqa: BLE001 - the failure itself is what counts
            print(f'e2e: no failure screenshot: {shot_error}')
        return 1
    finally:
        run.stop()
    print(f'e2e: {run.checks} checks passed in {time.monotonic() - started:.0f} s; screenshots in {args.shots}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
