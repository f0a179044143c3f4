# A workbook whose first column holds addresses and whose second column holds, in every
# row, a long inline text and a shared string of the same length. Usage: make_wide_xlsx.py PATH
import sys, zipfile
M = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
long_text = 'b' * 1000000
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    with z.open('xl/worksheets/sheet1.xml', 'w') as f:
        f.write(f'<worksheet xmlns="{M}"><sheetData>'.encode())
        for r in range(1, 11):
            f.write(f'<row r="{r}"><c r="A{r}" t="inlineStr"><is><t>127.0.2.{r}</t></is></c>'
                    f'<c r="B{r}" t="inlineStr"><is><t>{long_text}</t></is></c>'
                    f'<c r="C{r}" t="s"><v>{r % 2}</v></c></row>'.encode())
        f.write(b'</sheetData></worksheet>')
    z.writestr('xl/sharedStrings.xml', f'<sst xmlns="{M}"><si><t>{long_text}</t></si><si><t>{long_text}</t></si></sst>')
