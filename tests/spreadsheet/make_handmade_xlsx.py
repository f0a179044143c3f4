# A hand-made workbook whose first sheet is stored as "sheet2.xml", with shared strings that
# carry rich-text and phonetic runs, inline strings with escaped characters, and cells and rows without references.
import sys, zipfile
M = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
P = 'http://schemas.openxmlformats.org/package/2006/relationships'
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr('_rels/.rels', f'<Relationships xmlns="{P}"><Relationship Id="rId1" Type="{R}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
z.writestr('xl/workbook.xml', f'<workbook xmlns="{M}" xmlns:r="{R}"><sheets><sheet name="Rooms" sheetId="2" r:id="rId7"/><sheet name="Other" sheetId="1" r:id="rId3"/></sheets></workbook>')
z.writestr('xl/_rels/workbook.xml.rels', f'<Relationships xmlns="{P}"><Relationship Id="rId3" Type="{R}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId7" Type="{R}/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId9" Type="{R}/sharedStrings" Target="strings.xml"/></Relationships>')
z.writestr('xl/strings.xml', f'<sst xmlns="{M}"><si><t>127.0.5.1</t></si><si><r><t>127.0</t></r><r><rPr><b/></rPr><t>.5.2</t></r><rPh sb="0" eb="1"><t>phonetic</t></rPh></si></sst>')
z.writestr('xl/worksheets/sheet1.xml', f'<worksheet xmlns="{M}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>wrong sheet</t></is></c></row></sheetData></worksheet>')
z.writestr('xl/worksheets/sheet2.xml', f'<worksheet xmlns="{M}"><sheetData>'
  '<row r="3"><c r="C3" t="s"><v>0</v></c><c t="s"><v>1</v></c></row>'
  '<row><c r="C4" t="s"><v>1</v></c></row>'
  '<row r="5"><c r="C5" t="inlineStr"><is><t>_x0020_127.0.5.3_x0009_</t></is></c></row>'
  '<row r="6"><c r="C6"><f>1+1</f><v>2</v></c><c r="B6" s="1"/></row>'
  '<row r="7"><c r="C7" t="s"><v>99</v></c></row>'
  '<row r="8"><c r="C8" t="inlineStr"><is><t>_x005F_x0041_</t></is></c></row>'
  '</sheetData></worksheet>')
z.close()
