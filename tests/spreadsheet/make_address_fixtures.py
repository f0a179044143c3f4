# Address-import fixtures: argv[1] an .xlsx made with openpyxl, argv[2] an .xls made with xlwt.
import sys, openpyxl, xlwt
wb = openpyxl.Workbook()
ws = wb.active
ws['B2'] = '  127.0.3.1  '
ws['B3'] = 1234
ws['C4'] = 'not in the first column'
ws['B5'] = 7.6
ws['B6'] = '127.0.3.2'
ws['D7'] = 'ignored too'
other = wb.create_sheet('second')
other['A1'] = 'second sheet'
wb.save(sys.argv[1])

book = xlwt.Workbook()
sheet = book.add_sheet('addresses')
sheet.write(1, 2, 'ADDRESS')
sheet.write(2, 2, ' 127.0.4.1\t')
sheet.write(3, 2, 42)
sheet.write(4, 3, 'other column')
sheet.write(5, 2, 3.5)
sheet.write(6, 2, '127.0.4.2')
book.add_sheet('second').write(0, 0, 'second sheet')
book.save(sys.argv[2])
