# SPDX-License-Identifier: MIT
"""Screenshots of the terminal's window (binary PPM from ImageMagick) and the cursor in them."""
from collections import Counter

ROWS = 25
COLUMNS = 80
# The clock's corner: the top CLOCK_ROWS rows from column CLOCK_COLUMN on.
CLOCK_ROWS = 4
CLOCK_COLUMN = 60


class Picture:
    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # RGB, three bytes a pixel, row after row
        self.path = None
        # (x0, y0, cell width, cell height) once the form's cells are found (form_grid).
        self.grid = None

    @staticmethod
    def load(path):
        with open(path, "rb") as source:
            data = source.read()
        fields, position = [], 0
        while len(fields) < 4:
            while data[position : position + 1].isspace():
                position += 1
            if data[position : position + 1] == b"#":
                position = data.index(b"\n", position)
                continue
            end = position
            while not data[end : end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError(f"{path} is not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        picture = Picture(width, height, data[position + 1 : position + 1 + width * height * 3])
        picture.path = path
        return picture

    def cell_height(self):
        return self.grid[3] if self.grid else self.height / ROWS

    def cell_width(self):
        return self.grid[2] if self.grid else self.width / COLUMNS

    def cell_at(self, x, y):
        """The 0-based column and row of the cell pixel X, Y lies in."""
        x0, y0 = self.grid[:2] if self.grid else (0, 0)
        return int((x - x0) / self.cell_width()), int((y - y0) / self.cell_height())

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return self.pixels[at : at + 3]

    def row(self, y):
        return self.pixels[y * self.width * 3 : (y + 1) * self.width * 3]

    def clockless_row(self, y):
        """Row Y without the clock's corner (the top right, which a menu bar pushes down)."""
        x0, y0 = self.grid[:2] if self.grid else (0, 0)
        if y < y0 + CLOCK_ROWS * self.cell_height():
            return self.row(y)[: int(x0 + CLOCK_COLUMN * self.cell_width()) * 3]
        return self.row(y)

    def same_as(self, other):
        """Whether both show the same, the clock aside."""
        return all(self.clockless_row(y) == other.clockless_row(y) for y in range(self.height))


def hex_colour(rgb):
    return "#" + bytes(rgb).hex()


def dominant_colour(picture):
    counts = Counter(bytes(picture.pixel(x, y)) for y in range(0, picture.height, 3)
                     for x in range(0, picture.width, 3))
    return hex_colour(counts.most_common(1)[0][0])


def difference_box(first, second):
    """The bounding box (x0, y0, x1, y1) of the rows where the pictures differ (the clock
    aside) in at least half as many pixels as in the row that differs most: a cursor's edge one
    pixel wider in one shape than in the other does not count."""
    rows = {}
    for y in range(min(first.height, second.height)):
        a, b = first.clockless_row(y), second.clockless_row(y)
        if a != b:
            pixels = range(len(a) // 3)
            rows[y] = [x for x in pixels if a[3 * x : 3 * x + 3] != b[3 * x : 3 * x + 3]]
    if not rows:
        return None
    most = max(len(xs) for xs in rows.values())
    kept = {y: xs for y, xs in rows.items() if len(xs) * 2 >= most}
    return (min(xs[0] for xs in kept.values()), min(kept), max(xs[-1] for xs in kept.values()),
            max(kept))


def colour_in(picture, box):
    x0, y0, x1, y1 = box
    counts = Counter(bytes(picture.pixel(x, y)) for y in range(y0, y1 + 1)
                     for x in range(x0, x1 + 1))
    return counts.most_common(1)[0][0]


def cell_cursor(picture, column, row):
    """The cursor in the cell at 0-based COLUMN and ROW: the pixel rows (a little beyond the cell
    too, for a grid a few pixels off) that differ in at least half their width from the same rows
    of the empty field cell two columns on, their commonest colour, and the field's colour."""
    x0, y0, x1, y1 = cell_box(picture, column, row)
    step = cell_box(picture, column + 2, row)[0] - x0
    slack = max(2, int(picture.cell_height() / 8))
    marked, colours = [], Counter()
    for y in range(max(0, y0 - slack), min(picture.height, y1 + slack + 1)):
        unlike = [bytes(picture.pixel(x, y)) for x in range(x0, x1 + 1)
                  if picture.pixel(x, y) != picture.pixel(x + step, y)]
        if len(unlike) * 2 >= x1 - x0 + 1:
            marked.append(y)
            colours.update(unlike)
    field = colour_in(picture, (x0 + step, y0, x1 + step, y1))
    return {"rows": marked, "colour": colours.most_common(1)[0][0] if colours else None,
            "field": field, "top": y0, "height": y1 - y0 + 1}


def shape_of(cursor):
    rows, height = cursor["rows"], cursor["height"]
    if not rows:
        return "not seen"
    if len(rows) >= 0.6 * height:
        return "block"
    if len(rows) <= 0.4 * height and min(rows) >= cursor["top"] + height / 2:
        return "underline"
    return f"{len(rows)} rows from row {min(rows) - cursor['top']}"


def cursor_shapes(insert, overwrite, cell):
    """The cursor's shape in each mode, seen in its cell: an underline is at most 40% of the
    cell's height, in its lower half; a block at least 60%."""
    cursors = {"insert": cell_cursor(insert, *cell), "overwrite": cell_cursor(overwrite, *cell)}
    shapes = {mode: shape_of(cursor) for mode, cursor in cursors.items()}
    seen = [cursor for cursor in cursors.values() if cursor["colour"] is not None]
    if seen:
        shapes["colour"] = hex_colour(seen[0]["colour"])
        shapes["field"] = seen[0]["field"]
    shapes["detail"] = (f"insert {shapes['insert']}, overwrite {shapes['overwrite']} (cell"
                        f" {insert.cell_height():.1f} px high, marked rows"
                        f" {len(cursors['insert']['rows'])} and"
                        f" {len(cursors['overwrite']['rows'])}, cursor"
                        f" {shapes.get('colour', 'not seen')})")
    return shapes


def luminance(rgb):
    """Relative luminance of an sRGB colour (WCAG 2)."""
    def linear(channel):
        value = channel / 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(channel) for channel in rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(first, second):
    """The contrast ratio of two colours (WCAG 2), 1 to 21."""
    lighter, darker = sorted((luminance(first), luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def cell_box(picture, column, row):
    """The pixels of the cell at 0-based COLUMN and ROW, as (x0, y0, x1, y1)."""
    width, height = picture.cell_width(), picture.cell_height()
    x0, y0 = picture.grid[:2] if picture.grid else (0, 0)
    return (int(x0 + column * width), int(y0 + row * height),
            int(x0 + (column + 1) * width) - 1, int(y0 + (row + 1) * height) - 1)


def cursor_box(picture):
    """The box of the cursor on a screen that shows nothing but the cursor, or None: the pixels
    unlike the screen's middle, outside the rows and columns that differ from it across the
    whole window too (menu and tool bars, scroll bars, borders)."""
    background = bytes(picture.pixel(picture.width // 2, picture.height // 2))
    furniture_x = {x for x in range(picture.width)
                   if bytes(picture.pixel(x, picture.height // 2)) != background}
    blank = background * picture.width
    xs, ys = [], []
    for y in range(picture.height):
        row = picture.row(y)
        if row == blank or bytes(picture.pixel(picture.width // 2, y)) != background:
            continue
        for x in range(picture.width):
            if row[3 * x : 3 * x + 3] != background and x not in furniture_x:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs), min(ys), max(xs), max(ys))


def form_grid(picture):
    """Where the form's 80 x 25 cells lie: (x0, y0, cell width, cell height), from the box that
    the form's background, the picture's commonest colour, fills. A menu bar, padding or a
    window larger than the form moves it."""
    colour = bytes.fromhex(dominant_colour(picture)[1:])
    rows = []
    for y in range(picture.height):
        row = picture.row(y)
        first = row.find(colour)
        while first > 0 and first % 3:
            first = row.find(colour, first + 1)
        if first < 0:
            continue
        last = row.rfind(colour)
        while last > 0 and last % 3:
            last = row.rfind(colour, 0, last + 2)
        rows.append((y, first // 3, last // 3))
    x0, x1 = min(r[1] for r in rows), max(r[2] for r in rows)
    y0, y1 = rows[0][0], rows[-1][0]
    return (x0, y0, (x1 - x0 + 1) / COLUMNS, (y1 - y0 + 1) / ROWS)
