"""The simulated phone as a child process: its report lines (one per
command seen and per message received) and its log of the raw line
traffic, with the phone's own time stamps."""
import os
import re
import subprocess
import threading

from xsession import end_process, wait_until

SMS_LINE = re.compile(r'^SMS from-centre=(?P<centre>\S*) to=(?P<to>\S*) text="(?P<text>(?:[^"\\]|\\.)*)" ref=(?P<ref>\d+)$')
REJECTED_LINE = re.compile(r'^SMS rejected => (?P<result>\+CMS ERROR: \d+)')
CMD_LINE = re.compile(r'^CMD (?P<line>.*?) => (?P<result>.*?)(?: \(.*\))?$')
LOG_RX = re.compile(r'^(\d\d):(\d\d):(\d\d)\.(\d{3}) rx (.*)$')


def unquote(text):
    """Undoes the phone's escaping of a quoted text (\\" \\\\ \\n \\r \\xNN)."""
    def one(m):
        e = m.group(1)
        return chr(int(e[1:], 16)) if e[0] == 'x' else {'n': '\n', 'r': '\r'}.get(e, e)
    return re.sub(r'\\(x[0-9a-f]{2}|.)', one, text)


class SimPhone:
    def __init__(self, program, workdir, echo_prefix='phone: ', extra_args=()):
        self.log_path = os.path.join(workdir, 'simphone.log')
        path_file = os.path.join(workdir, 'simphone.path')
        for p in (self.log_path, path_file):
            if os.path.exists(p):
                os.remove(p)
        self.lines = []
        self._lock = threading.Lock()
        self._echo_prefix = echo_prefix
        self.process = subprocess.Popen(
            [program, '--path-file', path_file, '--log', self.log_path, *extra_args],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()
        first = wait_until('the phone to serve its line', lambda: self.snapshot(), 30)[0]
        if not first.startswith('simphone: serving '):
            raise RuntimeError(f'simphone said "{first}" instead of serving a line')
        self.device = first[len('simphone: serving '):].strip()

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip('\n')
            with self._lock:
                self.lines.append(line)
            if self._echo_prefix is not None:
                print(self._echo_prefix + line, flush=True)

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def mark(self):
        """A position in the report lines; `since(mark)` gives what came after."""
        return len(self.snapshot())

    def since(self, mark):
        return self.snapshot()[mark:]

    def wait_lines(self, what, mark, test, timeout=30):
        """Waits until test(lines after mark) holds; returns those lines."""
        return wait_until(what, lambda: (lambda got: got if test(got) else None)(self.since(mark)), timeout)

    def stop(self):
        end_process(self.process)

    # ---- parsed views -------------------------------------------------------

    @staticmethod
    def commands(lines):
        return [m.group('line') for m in map(CMD_LINE.match, lines) if m]

    @staticmethod
    def messages(lines):
        return [dict(centre=m.group('centre'), to=m.group('to'), text=unquote(m.group('text')))
                for m in map(SMS_LINE.match, lines) if m]

    @staticmethod
    def refusals(lines):
        return [m.group('result') for m in map(REJECTED_LINE.match, lines) if m]

    def received_chunks(self):
        """(seconds since midnight, visible bytes) for each read the phone made."""
        chunks = []
        with open(self.log_path, encoding='utf-8') as f:
            for line in f:
                m = LOG_RX.match(line.rstrip('\n'))
                if m:
                    h, mi, s, ms = (int(g) for g in m.groups()[:4])
                    chunks.append((h * 3600 + mi * 60 + s + ms / 1000.0, m.group(5)))
        return chunks
