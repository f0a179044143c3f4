# A workbook of a few hundred KB whose first sheet unpacks to about 200 MB: one address in
# A1, then white space. Usage: make_zip_bomb.py PATH sheet|strings
import sys, zipfile
path, part = sys.argv[1], sys.argv[2]
M = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
pad = b' ' * (1 << 20)
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    with z.open('xl/worksheets/sheet1.xml', 'w') as f:
        f.write(f'<worksheet xmlns="{M}"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row>'.encode())
        if part == 'sheet':
            for _ in range(200):
                f.write(pad)
        f.write(b'</sheetData></worksheet>')
    with z.open('xl/sharedStrings.xml', 'w') as f:
        f.write(f'<sst xmlns="{M}"><si><t>127.0.3.1</t></si>'.encode())
        if part == 'strings':
            for _ in range(200):
                f.write(pad)
        f.write(b'</sst>')
