#!/usr/bin/env python3
"""Makes reproducible workbooks that look like real ones, for the benchmarks.

Every sheet has a header row, then one row per record in 10 columns:

    A id (integer)            F ratio (full-precision float)
    B name (pooled, Chinese)  G date (serial, date format)
    C city (pooled, Chinese)  H time (serial with fraction, date-time format)
    D note (unique per row)   I valid (boolean)
    E amount (two decimals)   J remark (pooled texts with commas, quotes, line breaks)

Texts are shared strings (.xlsx) or SST entries (.xls), as spreadsheet programs
write them. The same seed and row count give the same bytes.

    make_workbooks.py --rows 1000000 --seed 1 out.xlsx
    make_workbooks.py --rows 65535 --seed 1 out.xls
    make_workbooks.py --rows 100000 --seed 1 --xml2003 out.xls   (XML Spreadsheet 2003)
    make_workbooks.py --rows 200 --small 300 --seed 1 FOLDER       (a batch of small workbooks)
    make_workbooks.py --rows 1000000 --seed 1 --mix out.xlsx     (the mix below)

--small N writes a batch instead: N small workbooks small_0000.xlsx ... into FOLDER, each
with two sheets of --rows rows in 3 columns (id, pooled name, amount), and FOLDER.xlsx
beside the folder, whose two sheets hold the same rows of all N, in order.

--mix writes the same records into another mix of columns, the numbers as Excel
writes them (17 significant digits, which a reader must parse and shorten):

    A id (integer)            F date-time (17 digits, date-time format)
    B name (pooled, Chinese)  G valid (boolean)
    C amount (two decimals)   H note (unique per row)
    D ratio (17 digits)       I quantity (integer)
    E date (serial)           J city (pooled, Chinese)

Only the standard library: zipfile and zlib for the package, struct for the
BIFF8 records and the compound file around them.
"""

import argparse
import datetime
import os
import random
import struct
import sys
import zipfile
from xml.sax.saxutils import escape

COLUMNS = 10
HEADER = ["编号", "姓名", "城市", "备注", "金额", "比率", "日期", "时间", "有效", "说明"]

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
GIVEN = "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥玲芬燕彬鑫斌宇浩凯健俊帆帅旭宁龙林欣佳雪琳晨辰阳瑞博文斌怡婷悦然子涵梓轩一诺思远"
CITIES = [
    "北京", "上海", "广州", "深圳", "天津", "重庆", "成都", "杭州", "武汉", "西安", "南京", "苏州", "郑州", "长沙",
    "沈阳", "青岛", "宁波", "东莞", "无锡", "厦门", "福州", "济南", "大连", "合肥", "昆明", "哈尔滨", "长春",
    "石家庄", "南宁", "南昌", "贵阳", "太原", "乌鲁木齐", "兰州", "呼和浩特", "海口", "银川", "西宁", "拉萨",
    "台北", "高雄", "台中", "香港", "澳门", "佛山", "泉州", "温州", "绍兴", "嘉兴", "金华", "台州", "烟台",
    "潍坊", "徐州", "常州", "南通", "扬州", "珠海", "中山", "惠州", "洛阳", "襄阳", "宜昌", "岳阳", "株洲",
]
NOTE_WORDS = ["订单", "退货", "发票", "合同", "报销", "采购", "库存", "客户", "回访", "补货", "结算", "对账"]
NOTE_TAILS = ["已确认", "待审核", "加急处理", "请尽快回复", "备注: 见附件", "按合同执行", "分两批发货",
              "by courier", "含税价", "部分到货 & 待补", "客户 <VIP>", "电话联系"]
REMARK_PARTS = ["他说：\"好的, 明天再谈\"", "价格, 数量, 交期均已确认", "\"加急\"", "请注意, 地址已变更",
                "A, B, C 三款", "规格 5\" x 7\"", "第一行\n第二行", "含 \"运费\", 不含税", "备注,无", "OK"]

NAME_POOL = 4000
REMARK_POOL = 500
DAY_FIRST = 43831  # 2020-01-01 in the 1900 date system
DAY_SPAN = 2192    # six years


def make_pools(rng):
    names = set()
    while len(names) < NAME_POOL:
        given = rng.choice(GIVEN) + (rng.choice(GIVEN) if rng.random() < 0.7 else "")
        names.add(rng.choice(SURNAMES) + given)
    names = sorted(names)
    rng.shuffle(names)
    remarks = []
    for _ in range(REMARK_POOL):
        remarks.append("，".join(rng.sample(REMARK_PARTS, rng.randint(1, 3))) + f" ({rng.randint(1, 999)})")
    return names, remarks


class Record:
    """One data row's values, drawn from the generator in a fixed order."""

    __slots__ = ("id", "name", "city", "note", "cents", "ratio", "day", "moment", "valid", "remark")

    def __init__(self, rng, number, names, remarks):
        self.id = number
        self.name = rng.randrange(len(names))
        self.city = rng.randrange(len(CITIES))
        note = f"{rng.choice(NOTE_WORDS)}{number:07d}-{rng.randrange(1 << 20):05X}，{rng.choice(NOTE_TAILS)}"
        self.note = note if rng.random() < 0.98 else " " + note  # a few need xml:space
        self.cents = rng.randrange(-50_000, 10_000_000)
        self.ratio = rng.random() * 10 ** rng.randint(-3, 4)
        self.day = DAY_FIRST + rng.randrange(DAY_SPAN)
        self.moment = self.day + rng.randrange(86_400) / 86_400
        self.valid = rng.random() < 0.5
        self.remark = rng.randrange(len(remarks)) if rng.random() < 0.9 else None  # some cells are empty

    def amount(self):
        return self.cents / 100


def column_letter(index):
    return "ABCDEFGHIJ"[index]


# ---- .xlsx --------------------------------------------------------------------

MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
    '<Override PartName="/xl/sharedStrings.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
    '<Override PartName="/docProps/core.xml" '
    'ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
    '<Override PartName="/docProps/app.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>'
    "</Types>")

PACKAGE_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    f'<Relationships xmlns="{PKG_REL_NS}">'
    f'<Relationship Id="rId3" Type="{DOC_REL}/extended-properties" Target="docProps/app.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/'
    'core-properties" Target="docProps/core.xml"/>'
    f'<Relationship Id="rId1" Type="{DOC_REL}/officeDocument" Target="xl/workbook.xml"/>'
    "</Relationships>")

WORKBOOK_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    f'<Relationships xmlns="{PKG_REL_NS}">'
    f'<Relationship Id="rId3" Type="{DOC_REL}/styles" Target="styles.xml"/>'
    f'<Relationship Id="rId4" Type="{DOC_REL}/sharedStrings" Target="sharedStrings.xml"/>'
    f'<Relationship Id="rId1" Type="{DOC_REL}/worksheet" Target="worksheets/sheet1.xml"/>'
    "</Relationships>")

WORKBOOK = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    f'<workbook xmlns="{MAIN_NS}" xmlns:r="{REL_NS}" '
    'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x15">'
    '<fileVersion appName="xl" lastEdited="7" lowestEdited="7" rupBuild="22228"/>'
    '<workbookPr defaultThemeVersion="166925"/>'
    '<bookViews><workbookView xWindow="0" yWindow="0" windowWidth="28800" windowHeight="12300"/></bookViews>'
    '<sheets><sheet name="数据" sheetId="1" r:id="rId1"/></sheets>'
    '<calcPr calcId="191029"/></workbook>')

# cellXfs: 0 general, 1 amount (#,##0.00), 2 date (14), 3 date-time (164).
STYLES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    f'<styleSheet xmlns="{MAIN_NS}">'
    '<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd\\ hh:mm:ss"/></numFmts>'
    '<fonts count="1"><font><sz val="11"/><color theme="1"/><name val="等线"/><family val="2"/>'
    '<charset val="134"/><scheme val="minor"/></font></fonts>'
    '<fills count="2"><fill><patternFill patternType="none"/></fill>'
    '<fill><patternFill patternType="gray125"/></fill></fills>'
    '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    '<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    '<xf numFmtId="4" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
    '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
    '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
    '<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles>'
    '<dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium2" '
    'defaultPivotStyle="PivotStyleLight16"/></styleSheet>')

CORE = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
    'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
    '<dc:creator>bench</dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">2024-01-01T00:00:00Z'
    '</dcterms:created></cp:coreProperties>')

APP = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">'
    '<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity></Properties>')

SHEET_HEAD = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
    f'<worksheet xmlns="{MAIN_NS}" xmlns:r="{REL_NS}" '
    'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac xr xr2 xr3" '
    'xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" '
    'xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" '
    'xmlns:xr2="http://schemas.microsoft.com/office/spreadsheetml/2015/revision2" '
    'xmlns:xr3="http://schemas.microsoft.com/office/spreadsheetml/2016/revision3" '
    'xr:uid="{00000000-0001-0000-0000-000000000000}">'
    '<dimension ref="A1:J{last}"/>'
    '<sheetViews><sheetView tabSelected="1" workbookViewId="0"><pane ySplit="1" topLeftCell="A2" '
    'activePane="bottomLeft" state="frozen"/><selection pane="bottomLeft" activeCell="A2" sqref="A2"/>'
    '</sheetView></sheetViews>'
    '<sheetFormatPr defaultRowHeight="14.25" x14ac:dyDescent="0.2"/>'
    '<cols><col min="1" max="1" width="9" customWidth="1"/><col min="4" max="4" width="36" customWidth="1"/>'
    '</cols><sheetData>')

SHEET_TAIL = ('</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" '
              'footer="0.3"/><pageSetup paperSize="9" orientation="portrait"/></worksheet>')


def string_table(rng):
    """The pools, and where each starts in the string table, in the order a spreadsheet
    program would list them: header, names, cities, remarks, then the notes."""
    names, remarks = make_pools(rng)
    name_base = len(HEADER)
    city_base = name_base + len(names)
    remark_base = city_base + len(CITIES)
    note_base = remark_base + len(remarks)
    return names, remarks, name_base, city_base, remark_base, note_base


def shared_string_item(text):
    space = ' xml:space="preserve"' if text != text.strip() or "\n" in text else ""
    return f"<si><t{space}>{escape(text)}</t></si>"


MIX_HEADER = ["编号", "姓名", "金额", "比率", "日期", "时间", "有效", "备注", "数量", "城市"]


def excel_digits(value):
    """A float as Excel stores it: 17 significant digits, exponent without padding."""
    text = format(value, ".17g")
    if "e" in text:
        mantissa, exponent = text.split("e")
        text = f"{mantissa}E{int(exponent)}"
    return text


def bench_row(r, rec, number, name_base, city_base, remark_base, note_base):
    """The cells of bench's own row, and how many shared strings they use."""
    remark = f'<c r="J{r}" t="s"><v>{remark_base + rec.remark}</v></c>' if rec.remark is not None else ""
    return (f'<c r="A{r}"><v>{rec.id}</v></c>'
            f'<c r="B{r}" t="s"><v>{name_base + rec.name}</v></c>'
            f'<c r="C{r}" t="s"><v>{city_base + rec.city}</v></c>'
            f'<c r="D{r}" t="s"><v>{note_base + number - 1}</v></c>'
            f'<c r="E{r}" s="1"><v>{rec.amount()!r}</v></c>'
            f'<c r="F{r}"><v>{rec.ratio!r}</v></c>'
            f'<c r="G{r}" s="2"><v>{rec.day}</v></c>'
            f'<c r="H{r}" s="3"><v>{rec.moment!r}</v></c>'
            f'<c r="I{r}" t="b"><v>{int(rec.valid)}</v></c>'
            f"{remark}"), 4 if rec.remark is not None else 3


def mix_row(r, rec, number, name_base, city_base, remark_base, note_base):
    """The cells of the mix's row, and how many shared strings they use."""
    del remark_base  # the mix has no remarks
    return (f'<c r="A{r}"><v>{rec.id}</v></c>'
            f'<c r="B{r}" t="s"><v>{name_base + rec.name}</v></c>'
            f'<c r="C{r}" s="1"><v>{rec.amount()!r}</v></c>'
            f'<c r="D{r}"><v>{excel_digits(rec.ratio)}</v></c>'
            f'<c r="E{r}" s="2"><v>{rec.day}</v></c>'
            f'<c r="F{r}" s="3"><v>{excel_digits(rec.moment)}</v></c>'
            f'<c r="G{r}" t="b"><v>{int(rec.valid)}</v></c>'
            f'<c r="H{r}" t="s"><v>{note_base + number - 1}</v></c>'
            f'<c r="I{r}"><v>{rec.cents % 997 + 1}</v></c>'
            f'<c r="J{r}" t="s"><v>{city_base + rec.city}</v></c>'), 3


def write_xlsx(path, rows, seed, mix=False):
    header_texts = MIX_HEADER if mix else HEADER
    row_cells = mix_row if mix else bench_row
    rng = random.Random(seed)
    names, remarks, name_base, city_base, remark_base, note_base = string_table(rng)
    notes = []
    references = 0

    def info(name):
        # A fixed time stamp keeps the package's bytes the same from run to run.
        item = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        item.compress_type = zipfile.ZIP_DEFLATED
        return item

    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as package:
        for name, text in (("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", PACKAGE_RELS),
                           ("docProps/app.xml", APP), ("docProps/core.xml", CORE), ("xl/workbook.xml", WORKBOOK),
                           ("xl/_rels/workbook.xml.rels", WORKBOOK_RELS), ("xl/styles.xml", STYLES)):
            package.writestr(info(name), text.encode("utf-8"), compresslevel=6)

        with package.open(info("xl/worksheets/sheet1.xml"), "w", force_zip64=True) as sheet:
            sheet.write(SHEET_HEAD.replace("{last}", str(rows)).encode("utf-8"))
            header = "".join(f'<c r="{column_letter(i)}1" t="s"><v>{i}</v></c>' for i in range(COLUMNS))
            sheet.write(f'<row r="1" spans="1:10" x14ac:dyDescent="0.2">{header}</row>'.encode("utf-8"))
            references += COLUMNS
            chunk = []
            for number in range(1, rows):
                r = number + 1
                rec = Record(rng, number, names, remarks)
                notes.append(rec.note)
                cells, used = row_cells(r, rec, number, name_base, city_base, remark_base, note_base)
                references += used
                chunk.append(f'<row r="{r}" spans="1:10" x14ac:dyDescent="0.2">{cells}</row>')
                if len(chunk) == 2000:
                    sheet.write("".join(chunk).encode("utf-8"))
                    chunk.clear()
            sheet.write("".join(chunk).encode("utf-8"))
            sheet.write(SHEET_TAIL.encode("utf-8"))

        unique = len(HEADER) + len(names) + len(CITIES) + len(remarks) + len(notes)
        with package.open(info("xl/sharedStrings.xml"), "w", force_zip64=True) as strings:
            strings.write(('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
                           f'<sst xmlns="{MAIN_NS}" count="{references}" uniqueCount="{unique}">').encode("utf-8"))
            for group in (header_texts, names, CITIES, remarks):
                strings.write("".join(shared_string_item(text) for text in group).encode("utf-8"))
            for start in range(0, len(notes), 5000):
                strings.write("".join(shared_string_item(text) for text in notes[start:start + 5000]).encode("utf-8"))
            strings.write(b"</sst>")


# ---- a batch of small .xlsx ---------------------------------------------------

SMALL_HEADER = ["编号", "姓名", "金额"]


def small_package_parts(sheet_count):
    overrides = "".join(f'<Override PartName="/xl/worksheets/sheet{i}.xml" '
                        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                        for i in range(2, sheet_count + 1))
    content_types = CONTENT_TYPES.replace("</Types>", overrides + "</Types>")
    relationships = "".join(f'<Relationship Id="rId{i + 10}" Type="{DOC_REL}/worksheet" '
                            f'Target="worksheets/sheet{i}.xml"/>' for i in range(2, sheet_count + 1))
    workbook_rels = WORKBOOK_RELS.replace("</Relationships>", relationships + "</Relationships>")
    sheets = "".join(f'<sheet name="数据{i}" sheetId="{i}" r:id="rId{i + 10}"/>' for i in range(2, sheet_count + 1))
    workbook = WORKBOOK.replace("</sheets>", sheets + "</sheets>")
    return content_types, workbook_rels, workbook


def small_sheet_xml(rows):
    """`rows`: (id, shared string index of the name, cents) each."""
    head = SHEET_HEAD.replace("A1:J{last}", f"A1:C{len(rows)}")
    out = [head]
    for number, (ident, name, cents) in enumerate(rows, start=1):
        out.append(f'<row r="{number}" spans="1:3" x14ac:dyDescent="0.2">'
                   f'<c r="A{number}"><v>{ident}</v></c>'
                   f'<c r="B{number}" t="s"><v>{len(SMALL_HEADER) + name}</v></c>'
                   f'<c r="C{number}" s="1"><v>{cents / 100!r}</v></c></row>')
    out.append(SHEET_TAIL)
    return "".join(out)


def write_small_xlsx(path, sheets, names):
    """A workbook whose sheets hold `sheets` (lists of (id, name pool index, cents))."""
    content_types, workbook_rels, workbook = small_package_parts(len(sheets))
    used = sorted({name for rows in sheets for _, name, _ in rows})
    index = {name: i for i, name in enumerate(used)}
    sheets = [[(ident, index[name], cents) for ident, name, cents in rows] for rows in sheets]
    references = sum(len(rows) for rows in sheets)
    strings = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
               f'<sst xmlns="{MAIN_NS}" count="{references}" uniqueCount="{len(SMALL_HEADER) + len(used)}">' +
               "".join(shared_string_item(text) for text in SMALL_HEADER) +
               "".join(shared_string_item(names[name]) for name in used) + "</sst>")
    parts = [("[Content_Types].xml", content_types), ("_rels/.rels", PACKAGE_RELS), ("docProps/app.xml", APP),
             ("docProps/core.xml", CORE), ("xl/workbook.xml", workbook), ("xl/_rels/workbook.xml.rels", workbook_rels),
             ("xl/styles.xml", STYLES)]
    parts += [(f"xl/worksheets/sheet{i}.xml", small_sheet_xml(rows)) for i, rows in enumerate(sheets, start=1)]
    parts.append(("xl/sharedStrings.xml", strings))
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as package:
        for name, text in parts:
            item = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            item.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(item, text.encode("utf-8"), compresslevel=6)


def write_small_batch(folder, count, rows, seed):
    rng = random.Random(seed)
    names, _ = make_pools(rng)
    os.makedirs(folder, exist_ok=True)
    whole = ([], [])
    for file in range(count):
        sheets = []
        for sheet in range(2):
            first = (file * 2 + sheet) * rows
            sheets.append([(first + i + 1, rng.randrange(len(names)), rng.randrange(-50_000, 10_000_000))
                           for i in range(rows)])
            whole[sheet].extend(sheets[-1])
        write_small_xlsx(os.path.join(folder, f"small_{file:04d}.xlsx"), sheets, names)
    write_small_xlsx(folder.rstrip("/") + ".xlsx", list(whole), names)


# ---- .xls ---------------------------------------------------------------------

MAX_RECORD = 8224


def record(kind, payload=b""):
    return struct.pack("<HH", kind, len(payload)) + payload


def biff_string(text, count_format="<H"):
    """A BIFF8 unicode string: count, flag byte, then Latin-1 bytes or UTF-16LE."""
    try:
        return struct.pack(count_format, len(text)) + b"\x00" + text.encode("latin-1")
    except UnicodeEncodeError:
        data = text.encode("utf-16-le")
        return struct.pack(count_format, len(data) // 2) + b"\x01" + data


def sst_records(strings, references):
    """SST, then CONTINUE records; every record starts at a string's beginning."""
    out = []
    current = bytearray(struct.pack("<II", references, len(strings)))
    kind = 0x00FC
    for text in strings:
        item = biff_string(text)
        if len(current) + len(item) > MAX_RECORD:
            out.append(record(kind, bytes(current)))
            current = bytearray()
            kind = 0x003C
        current += item
    out.append(record(kind, bytes(current)))
    return b"".join(out)


def rk_number(value):
    """The RK encoding of `value` when it has one that a spreadsheet program would pick."""
    if value == int(value) and -(1 << 29) <= value < (1 << 29):
        return (int(value) << 2 | 2) & 0xFFFFFFFF
    hundred = value * 100
    if hundred == int(hundred) and -(1 << 29) <= hundred < (1 << 29) and int(hundred) / 100 == value:
        return (int(hundred) << 2 | 3) & 0xFFFFFFFF
    return None


def number_cell(row, column, xf, value):
    rk = rk_number(value)
    if rk is not None:
        return record(0x027E, struct.pack("<HHHI", row, column, xf, rk))
    return record(0x0203, struct.pack("<HHHd", row, column, xf, value))


def globals_records(strings, references, sheet_offset_holder):
    out = [
        record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0x0206)),
        record(0x00E1, b"\x00\x00"),                      # INTERFACEHDR
        record(0x0042, struct.pack("<H", 1200)),          # CODEPAGE: UTF-16
        record(0x003D, struct.pack("<hhHHHHHHH", 0, 0, 28800, 12300, 0x38, 0, 0, 1, 600)),  # WINDOW1
        record(0x0022, struct.pack("<H", 0)),             # DATEMODE: 1900
    ]
    font = record(0x0031, struct.pack("<HHHHHBBBB", 220, 0, 0x7FFF, 400, 0, 0, 2, 134, 0) + biff_string("宋体", "<B"))
    out += [font] * 5  # index 4 is never used, as usual
    out.append(record(0x041E, struct.pack("<H", 164) + biff_string("yyyy\\-mm\\-dd\\ hh:mm:ss")))
    style_xf = record(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, 0xFFF5, 0x20, 0, 0, 0xF4, 0, 0, 0x20C0))
    out += [style_xf] * 15
    # Cell XFs: 15 general, 16 amount (#,##0.00), 17 date (14), 18 date-time (164).
    for number_format in (0, 4, 14, 164):
        out.append(record(0x00E0, struct.pack("<HHHBBBBIIH", 0, number_format, 0x0001, 0x20, 0, 0, 0xFC if number_format else 0, 0, 0, 0x20C0)))
    out.append(record(0x0293, struct.pack("<HBB", 0x8000, 0, 0xFF)))  # STYLE: Normal
    boundsheet_at = sum(len(r) for r in out)
    out.append(record(0x0085, struct.pack("<IBB", 0, 0, 0) + biff_string("数据", "<B")))
    out.append(sst_records(strings, references))
    out.append(record(0x000A))
    sheet_offset_holder.append(boundsheet_at + 4)  # the BOUNDSHEET's position field
    return b"".join(out)


def compound_file(stream_name, data):
    """A version 3 compound file (512-byte sectors) holding one stream."""
    sector = 512
    per_fat = sector // 4
    if len(data) < 4096:
        data += b"\x00" * (4096 - len(data))  # keeps the stream out of the mini stream
    data_sectors = -(-len(data) // sector)
    fat_sectors = difat_sectors = 0
    while True:
        total = data_sectors + 1 + fat_sectors + difat_sectors
        need_fat = -(-total // per_fat)
        need_difat = max(0, -(-(need_fat - 109) // (per_fat - 1)))
        if need_fat == fat_sectors and need_difat == difat_sectors:
            break
        fat_sectors, difat_sectors = need_fat, need_difat
    directory = data_sectors
    first_fat = directory + 1
    first_difat = first_fat + fat_sectors
    end, free, fat_mark, difat_mark = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFC

    fat = list(range(1, data_sectors)) + [end, end]
    fat += [fat_mark] * fat_sectors + [difat_mark] * difat_sectors
    fat += [free] * (fat_sectors * per_fat - len(fat))
    fat_ids = list(range(first_fat, first_fat + fat_sectors))

    header = bytearray(b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\x00" * 16)
    header += struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + b"\x00" * 6
    header += struct.pack("<IIIIIIIII", 0, fat_sectors, directory, 0, 4096, end, 0,
                          first_difat if difat_sectors else end, difat_sectors)
    header_ids = fat_ids[:109] + [free] * (109 - min(109, len(fat_ids)))
    header += struct.pack("<109I", *header_ids)

    def entry(name, kind, child, start, size):
        encoded = (name + "\x00").encode("utf-16-le")
        return (encoded.ljust(64, b"\x00") + struct.pack("<HBB", len(encoded), kind, 1) +
                struct.pack("<III", free, free, child) + b"\x00" * 36 + struct.pack("<IQ", start, size))

    empty = b"\x00" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<III", free, free, free) + b"\x00" * 36 + \
        struct.pack("<IQ", 0, 0)
    directory_bytes = entry("Root Entry", 5, 1, end, 0) + entry(stream_name, 2, free, 0, len(data)) + empty * 2

    difat = []
    rest = fat_ids[109:]
    for i in range(difat_sectors):
        ids = rest[i * (per_fat - 1):(i + 1) * (per_fat - 1)]
        ids += [free] * (per_fat - 1 - len(ids))
        ids.append(first_difat + i + 1 if i + 1 < difat_sectors else end)
        difat.append(struct.pack(f"<{per_fat}I", *ids))

    padded = data + b"\x00" * (data_sectors * sector - len(data))
    return b"".join([bytes(header), padded, directory_bytes, struct.pack(f"<{len(fat)}I", *fat)] + difat)


def write_xls(path, rows, seed):
    if rows > 65536:
        sys.exit("an .xls sheet holds at most 65536 rows")
    rng = random.Random(seed)
    names, remarks, name_base, city_base, remark_base, note_base = string_table(rng)
    notes = []
    references = COLUMNS
    cells = [record(0x0200, struct.pack("<IIHHH", 0, rows, 0, COLUMNS, 0)),               # DIMENSIONS
             record(0x023E, struct.pack("<HHHHHHHHH", 0x06B6, 0, 0, 64, 0, 0, 0, 0, 0))]  # WINDOW2
    cells += [record(0x00FD, struct.pack("<HHHI", 0, i, 15, i)) for i in range(COLUMNS)]
    for number in range(1, rows):
        rec = Record(rng, number, names, remarks)
        notes.append(rec.note)
        row = [number_cell(number, 0, 15, rec.id),
               record(0x00FD, struct.pack("<HHHI", number, 1, 15, name_base + rec.name)),
               record(0x00FD, struct.pack("<HHHI", number, 2, 15, city_base + rec.city)),
               record(0x00FD, struct.pack("<HHHI", number, 3, 15, note_base + number - 1)),
               number_cell(number, 4, 16, rec.amount()),
               number_cell(number, 5, 15, rec.ratio),
               number_cell(number, 6, 17, rec.day),
               number_cell(number, 7, 18, rec.moment),
               record(0x0205, struct.pack("<HHHBB", number, 8, 15, int(rec.valid), 0))]
        references += 3
        if rec.remark is not None:
            row.append(record(0x00FD, struct.pack("<HHHI", number, 9, 15, remark_base + rec.remark)))
            references += 1
        cells += row
    strings = HEADER + names + CITIES + remarks + notes
    holder = []
    workbook_globals = globals_records(strings, references, holder)
    sheet = (record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0x0206)) +
             b"".join(cells) + record(0x000A))
    stream = bytearray(workbook_globals + sheet)
    struct.pack_into("<I", stream, holder[0], len(workbook_globals))
    with open(path, "wb") as out:
        out.write(compound_file("Workbook", bytes(stream)))


# ---- XML Spreadsheet 2003 ----------------------------------------------------------

XML2003_HEAD = (
    '<?xml version="1.0"?>\r\n<?mso-application progid="Excel.Sheet"?>\r\n'
    '<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" xmlns:o="urn:schemas-microsoft-com:office:office" '
    'xmlns:x="urn:schemas-microsoft-com:office:excel" xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet" '
    'xmlns:html="http://www.w3.org/TR/REC-html40">\r\n'
    ' <DocumentProperties xmlns="urn:schemas-microsoft-com:office:office"><Author>bench</Author>'
    '<Created>2024-01-01T00:00:00Z</Created></DocumentProperties>\r\n'
    ' <Styles>\r\n  <Style ss:ID="Default" ss:Name="Normal"><Alignment ss:Vertical="Bottom"/>'
    '<Font ss:FontName="等线" x:CharSet="134" ss:Size="11"/></Style>\r\n'
    '  <Style ss:ID="s62"><NumberFormat ss:Format="Standard"/></Style>\r\n'
    '  <Style ss:ID="s63"><NumberFormat ss:Format="Short Date"/></Style>\r\n'
    '  <Style ss:ID="s64"><NumberFormat ss:Format="yyyy\\-mm\\-dd\\ hh:mm:ss"/></Style>\r\n'
    ' </Styles>\r\n <Worksheet ss:Name="数据">\r\n'
    '  <Table ss:ExpandedColumnCount="10" ss:ExpandedRowCount="{rows}" x:FullColumns="1" x:FullRows="1">\r\n')

XML2003_TAIL = ('  </Table>\r\n  <WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel">'
                '<Selected/><ProtectObjects>False</ProtectObjects></WorksheetOptions>\r\n </Worksheet>\r\n'
                '</Workbook>\r\n')


def iso_moment(serial):
    """A 1900-system serial as Excel writes a DateTime: yyyy-mm-ddThh:mm:ss.fff."""
    day = int(serial)
    seconds = round((serial - day) * 86_400)
    moment = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=day, seconds=seconds)
    return moment.strftime("%Y-%m-%dT%H:%M:%S.000")


def xml2003_text(text):
    return escape(text, {'"': "&quot;", "\n": "&#10;"})


def write_xml2003(path, rows, seed):
    rng = random.Random(seed)
    names, remarks = make_pools(rng)
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(XML2003_HEAD.replace("{rows}", str(rows)))
        header = "".join(f'<Cell><Data ss:Type="String">{text}</Data></Cell>' for text in HEADER)
        out.write(f"   <Row>{header}</Row>\r\n")
        chunk = []
        for number in range(1, rows):
            rec = Record(rng, number, names, remarks)
            cells = [
                f'<Cell><Data ss:Type="Number">{rec.id}</Data></Cell>',
                f'<Cell><Data ss:Type="String">{names[rec.name]}</Data></Cell>',
                f'<Cell><Data ss:Type="String">{CITIES[rec.city]}</Data></Cell>',
                f'<Cell><Data ss:Type="String">{xml2003_text(rec.note)}</Data></Cell>',
                f'<Cell ss:StyleID="s62"><Data ss:Type="Number">{rec.amount()!r}</Data></Cell>',
                f'<Cell><Data ss:Type="Number">{rec.ratio!r}</Data></Cell>',
                f'<Cell ss:StyleID="s63"><Data ss:Type="DateTime">{iso_moment(rec.day)}</Data></Cell>',
                f'<Cell ss:StyleID="s64"><Data ss:Type="DateTime">{iso_moment(rec.moment)}</Data></Cell>',
                f'<Cell><Data ss:Type="Boolean">{int(rec.valid)}</Data></Cell>',
            ]
            if rec.remark is not None:
                cells.append(f'<Cell><Data ss:Type="String">{xml2003_text(remarks[rec.remark])}</Data></Cell>')
            chunk.append("   <Row>" + "".join(cells) + "</Row>\r\n")
            if len(chunk) >= 10_000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))
        out.write(XML2003_TAIL)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rows", type=int, required=True, help="rows in all, the header row included")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--xml2003", action="store_true",
                        help="write the XML Spreadsheet 2003 of Excel's \"Save as XML\", whatever the name")
    parser.add_argument("--small", type=int, metavar="N",
                        help="write N small workbooks into the folder OUTPUT and their rows in one, OUTPUT.xlsx")
    parser.add_argument("--mix", action="store_true",
                        help="an .xlsx of another mix of columns, its numbers with 17 digits as Excel writes them")
    parser.add_argument("output", help="a path ending in .xlsx or .xls (a folder with --small)")
    args = parser.parse_args()
    if args.rows < 1:
        sys.exit("--rows must be at least 1")
    if args.small is not None:
        write_small_batch(args.output, args.small, args.rows, args.seed)
    elif args.xml2003:
        write_xml2003(args.output, args.rows, args.seed)
    elif args.output.endswith(".xlsx"):
        write_xlsx(args.output, args.rows, args.seed, args.mix)
    elif args.output.endswith(".xls"):
        write_xls(args.output, args.rows, args.seed)
    else:
        sys.exit("the output must end in .xlsx or .xls")


if __name__ == "__main__":
    main()
