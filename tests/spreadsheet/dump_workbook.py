# Prints every cell of the first sheet of argv[1] with its format, the column widths,
# row heights and merged ranges as JSON (read with openpyxl, independent of our reader).
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def rgb(c):
    return c.rgb[-6:] if c is not None and isinstance(c.rgb, str) else None
cells = {}
for row in ws.iter_rows():
    for c in row:
        fill = c.fill.fgColor.rgb[-6:] if c.fill is not None and c.fill.fill_type == 'solid' else None
        b = c.border
        cells[c.coordinate] = {
            'value': c.value, 'bold': bool(c.font.b), 'size': c.font.sz, 'fill': fill,
            'h': c.alignment.horizontal, 'v': c.alignment.vertical, 'wrap': bool(c.alignment.wrap_text),
            'border': [s.style for s in (b.left, b.right, b.top, b.bottom)],
            'borderColor': [rgb(s.color) for s in (b.left, b.right, b.top, b.bottom)],
        }
print(json.dumps({
    'sheets': len(wb.worksheets),
    'cells': cells,
    'widths': {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth},
    'heights': {str(k): d.height for k, d in ws.row_dimensions.items() if d.height is not None},
    'merges': sorted(str(r) for r in ws.merged_cells.ranges),
}))
