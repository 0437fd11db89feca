"""Where the controls of the main window are on the screen: their places
come from the form file, the origin of the page inside the window and the
tab captions are measured on a screenshot, so a different font or style
moves nothing by hand."""
import xml.etree.ElementTree as ET

TEAL = (0, 128, 128)


def form_geometry(ui_path):
    """{control name: (x, y, width, height)} in the coordinates of its page."""
    rects = {}
    for widget in ET.parse(ui_path).iter('widget'):
        for prop in widget.findall('property'):
            if prop.get('name') == 'geometry':
                r = prop.find('rect')
                rects[widget.get('name')] = tuple(int(r.find(k).text) for k in ('x', 'y', 'width', 'height'))
    return rects


def _first(start, stop, test):
    for v in range(start, stop):
        if test(v):
            return v
    return None


class WindowLayout:
    """Measured on a shot of the first page, where the right end of the tab
    bar and the pane frame stand on the teal window background."""

    def __init__(self, picture, rects):
        self.rects = rects
        pic = picture
        teal = lambda x, y: pic.rgb(x, y) == TEAL
        column = pic.width - 10  # right of the tabs, inside the page
        frame_top = _first(0, pic.height, lambda y: not teal(column, y))
        if frame_top is None:
            raise RuntimeError('no tab pane frame found in the window shot')
        self.page_top = _first(frame_top, pic.height, lambda y: teal(column, y))
        if self.page_top is None:
            raise RuntimeError('no page found below the tab pane frame')
        row = self.page_top + 2
        frame_left = _first(0, pic.width, lambda x: not teal(x, row)) or 0
        self.page_left = _first(frame_left, pic.width, lambda x: teal(x, row))
        if self.page_left is None:
            raise RuntimeError('no page found inside the tab pane frame')
        # Just above the pane frame: inside every tab, below the captions' text.
        self.tab_row = frame_top - 2
        self.tabs = self._measure_tabs(pic, self.tab_row)
        if len(self.tabs) != 3:
            raise RuntimeError(f'expected three tabs, found {len(self.tabs)} at row {self.tab_row}: {self.tabs}')

    @staticmethod
    def _measure_tabs(pic, row):
        """Centres of the tab captions: light runs between the dark tab borders,
        up to where the teal background starts."""
        tabs, start = [], None
        for x in range(pic.width):
            p = pic.rgb(x, row)
            if p == TEAL and (x + 1 < pic.width and pic.rgb(x + 1, row) == TEAL):
                break
            light = sum(p) >= 3 * 160
            if light and start is None:
                start = x
            elif not light and start is not None:
                tabs.append((start + x - 1) // 2)
                start = None
        if start is not None:
            tabs.append((start + x - 1) // 2)
        return tabs

    def tab_point(self, index):
        return self.tabs[index], self.tab_row

    def centre(self, name):
        """Window coordinates of the middle of a control of the form file."""
        x, y, w, h = self.rects[name]
        return self.page_left + x + w // 2, self.page_top + y + h // 2

    def page_point(self, x, y):
        return self.page_left + x, self.page_top + y
