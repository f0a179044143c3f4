# Prints the shared strings of the workbook argv[1] as JSON, each with the "_xHHHH_"
# escapes undone by openpyxl's own helper (read with zipfile and ElementTree, not openpyxl's
# workbook reader, which leaves most escapes as stored).
import json, sys, zipfile
import xml.etree.ElementTree as ET
from openpyxl.utils.escape import unescape
NS = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml'))
print(json.dumps([unescape(''.join(t.text or '' for t in si.iter(NS + 't'))) for si in root.iter(NS + 'si')]))
