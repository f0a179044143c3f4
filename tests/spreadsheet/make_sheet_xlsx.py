# A bare workbook whose only part is the first sheet given as argv[2] (the sheetData content).
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
  '<sheetData>' + sys.argv[2] + '</sheetData></worksheet>')
z.close()
