# A workbook whose first column repeats one long text (with a leading space, so trimming
# it gives every row a copy) in many rows: a small file that reads into a huge column.
# Usage: make_repeated_text.py PATH xlsx|xls
import sys
path, kind = sys.argv[1], sys.argv[2]
if kind == 'xlsx':
    import zipfile
    M = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
    R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
    P = 'http://schemas.openxmlformats.org/package/2006/relationships'
    z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED)
    z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr('_rels/.rels', f'<Relationships xmlns="{P}"><Relationship Id="rId1" Type="{R}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', f'<workbook xmlns="{M}" xmlns:r="{R}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', f'<Relationships xmlns="{P}"><Relationship Id="rId1" Type="{R}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="{R}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    z.writestr('xl/sharedStrings.xml', f'<sst xmlns="{M}"><si><t xml:space="preserve"> {"a" * 1000000}</t></si></sst>')
    rows = ''.join(f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c></row>' for r in range(1, 21))
    z.writestr('xl/worksheets/sheet1.xml', f'<worksheet xmlns="{M}"><sheetData>{rows}</sheetData></worksheet>')
    z.close()
else:
    import xlwt
    book = xlwt.Workbook()
    sheet = book.add_sheet('S')
    text = ' ' + 'a' * 8000
    for r in range(2500):
        sheet.write(r, 0, text)
    book.save(path)
