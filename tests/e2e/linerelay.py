"""A second serial line to the same simulated phone, through a pty pair of
our own, that can spoil the next PDU on its way (its last octet dropped),
so the phone's refusal and the window's display of it can be seen.

The phone's device is opened only when the program first writes to the
relay, i.e. after it has left the direct line: two readers on one pty
would take each other's replies."""
import os
import select
import threading
import tty

CR = 0x0D
CTRL_Z = 0x1A


def _raw(fd):
    tty.setraw(fd)


class LineRelay:
    def __init__(self, phone_device):
        self._phone_device = phone_device
        self._master, self._slave = os.openpty()  # the slave stays open: no hang-up when the program closes it
        _raw(self._slave)
        self.device = os.ttyname(self._slave)
        self._phone = None
        self._corrupt_next = False
        self._line = bytearray()  # the command line being typed
        self._in_pdu = False       # between an AT+CMGS line and its Ctrl-Z
        self._held = bytearray()   # the PDU being spoilt
        self._stop_r, self._stop_w = os.pipe()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def spoil_next_pdu(self):
        self._corrupt_next = True

    def _open_phone(self):
        self._phone = os.open(self._phone_device, os.O_RDWR | os.O_NOCTTY)
        _raw(self._phone)

    def _to_phone(self, data):
        if self._phone is None:
            self._open_phone()
        out = bytearray()
        for b in data:
            if not self._in_pdu:
                out.append(b)
                if b == CR:
                    self._in_pdu = bytes(self._line).strip().upper().startswith(b'AT+CMGS=')
                    self._line.clear()
                else:
                    self._line.append(b)
            elif not self._corrupt_next:
                out.append(b)
                self._in_pdu = b != CTRL_Z
            elif b == CTRL_Z:
                # The held PDU goes out one octet short, then its Ctrl-Z.
                out += self._held[:-2] + bytes([b])
                self._held.clear()
                self._corrupt_next = False
                self._in_pdu = False
            else:
                self._held.append(b)
        os.write(self._phone, bytes(out))

    def _run(self):
        while True:
            fds = [self._master, self._stop_r] + ([self._phone] if self._phone is not None else [])
            ready, _, _ = select.select(fds, [], [], 0.5)
            if self._stop_r in ready:
                return
            if self._master in ready:
                try:
                    data = os.read(self._master, 4096)
                except OSError:
                    data = b''
                if data:
                    self._to_phone(data)
            if self._phone is not None and self._phone in ready:
                try:
                    data = os.read(self._phone, 4096)
                except OSError:
                    data = b''
                if data:
                    os.write(self._master, data)

    def stop(self):
        os.write(self._stop_w, b'x')
        self._thread.join(5)
        for fd in (self._master, self._slave, self._phone, self._stop_r, self._stop_w):
            if fd is not None:
                os.close(fd)
