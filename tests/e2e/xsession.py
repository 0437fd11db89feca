"""A private X server and the outside hands on it: xdotool for the mouse
and keys, xclip for the clipboard, grabwindow for screenshots."""
import os
import shutil
import subprocess
import time

NEEDED_TOOLS = ('Xvfb', 'xdotool', 'xclip')


def end_process(process, grace=10):
    """Asks a child to stop, and kills it if it has not after `grace` seconds."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def missing_tools():
    return [t for t in NEEDED_TOOLS if shutil.which(t) is None]


def wait_until(what, probe, timeout=30.0, interval=0.1):
    """Polls probe() until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f'timed out after {timeout:.0f} s waiting for {what}')
        time.sleep(interval)


class XServer:
    """Xvfb on a display number it picks itself (-displayfd), so parallel runs
    never collide; or the display already set in the environment."""

    def __init__(self, use_current=False):
        self.process = None
        if use_current:
            self.display = os.environ['DISPLAY']
            return
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()  # written once the server accepts clients
        if not number:
            raise RuntimeError('Xvfb did not start')
        self.display = ':' + number

    def env(self):
        # Qt programs started from here (the one under test, grabwindow) must
        # use this display even when the test runner asked for offscreen.
        env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM='xcb')
        env.pop('WAYLAND_DISPLAY', None)
        return env

    def run(self, *args, check=True, timeout=30):
        return subprocess.run(list(args), env=self.env(), check=check, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def stop(self):
        end_process(self.process)

    # ---- windows ----------------------------------------------------------

    def find_windows(self, title):
        """Ids of the mapped windows whose title is exactly `title`."""
        pattern = '^' + ''.join('\\' + c if not c.isalnum() and c != ' ' else c for c in title) + '$'
        out = self.run('xdotool', 'search', '--onlyvisible', '--name', pattern, check=False).stdout
        return [int(w) for w in out.split()]

    def wait_window(self, title, timeout=60):
        return wait_until(f'a window titled "{title}"', lambda: self.find_windows(title), timeout)[0]

    def wait_window_gone(self, wid, title, timeout=30):
        wait_until(f'window "{title}" to close', lambda: wid not in self.find_windows(title), timeout)

    def geometry(self, wid):
        out = self.run('xdotool', 'getwindowgeometry', '--shell', str(wid)).stdout
        values = dict(line.split('=', 1) for line in out.split())
        return tuple(int(values[k]) for k in ('X', 'Y', 'WIDTH', 'HEIGHT'))

    # ---- input --------------------------------------------------------------

    def click(self, wid, x, y):
        self.run('xdotool', 'mousemove', '--window', str(wid), str(x), str(y), 'click', '1')

    def key(self, *keys):
        self.run('xdotool', 'key', '--clearmodifiers', *keys)

    def type_text(self, text):
        self.run('xdotool', 'type', '--clearmodifiers', '--delay', '20', text)

    def focus(self, wid):
        self.run('xdotool', 'windowfocus', '--sync', str(wid))

    # ---- clipboard ---------------------------------------------------------

    def clipboard(self):
        """The clipboard's text; '' while nobody offers any."""
        r = self.run('xclip', '-o', '-selection', 'clipboard', check=False, timeout=10)
        return r.stdout if r.returncode == 0 else ''

    def clear_clipboard(self):
        # xclip serves the empty text once in the background, or until the
        # program under test takes the clipboard over, then ends.
        subprocess.run(['xclip', '-i', '-selection', 'clipboard', '-loops', '1'], input='', text=True,
                       env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       start_new_session=True, timeout=10)


class Screenshots:
    """Numbered PNG shots of a window, in one folder."""

    def __init__(self, xserver, grabber, folder):
        self.x = xserver
        self.grabber = grabber
        self.folder = folder
        self.count = 0
        os.makedirs(folder, exist_ok=True)

    def take(self, wid, name):
        self.count += 1
        path = os.path.join(self.folder, f'{self.count:02d}-{name}.png')
        self.x.run(self.grabber, str(wid), path)
        return path

    def probe(self, wid):
        """A shot for measuring, not kept among the numbered ones."""
        path = os.path.join(self.folder, '.probe.png')
        self.x.run(self.grabber, str(wid), path)
        return path
