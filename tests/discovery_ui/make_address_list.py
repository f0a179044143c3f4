# Address lists for the import scan: argv[1] an .xlsx made with openpyxl, argv[2] an .xls
# made with xlwt; argv[3:] the addresses. Both start with a header row and hold a number.
import sys, openpyxl, xlwt
addresses = sys.argv[3:]
wb = openpyxl.Workbook()
ws = wb.active
ws['A1'] = 'IP address'
for i, ip in enumerate(addresses):
    ws.cell(row=i + 2, column=1, value='  %s ' % ip)
ws.cell(row=len(addresses) + 2, column=1, value=1234)
ws.cell(row=2, column=2, value='not read')
wb.save(sys.argv[1])

book = xlwt.Workbook()
sheet = book.add_sheet('addresses')
sheet.write(0, 0, 'IP address')
for i, ip in enumerate(addresses):
    sheet.write(i + 1, 0, ip)
sheet.write(len(addresses) + 1, 0, 42.0)
book.save(sys.argv[2])
