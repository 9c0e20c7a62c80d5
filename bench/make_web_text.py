#!/usr/bin/env python3
"""Writes the web page and the text file that banks and finance sites send as .xls:
an HTML export in GBK (long style sheet first, as such exports have) and the same
table as GBK tab-separated text. Usage: make_web_text.py --rows N OUT.html.xls OUT.text.xls"""
import argparse
import random

NAMES = ["张三", "李四", "王五", "赵六", "钱七", "孙八", "周九", "吴十"]
BRANCHES = ["北京分行", "上海分行", "广州分行", "深圳分行", "杭州分行"]


def rows(count, seed):
    rng = random.Random(seed)
    yield ["账号", "户名", "开户行", "币种", "金额", "余额", "日期", "流水号", "摘要", "备注"]
    for i in range(count):
        yield [
            "6222%014d" % rng.randrange(10**14),
            rng.choice(NAMES),
            rng.choice(BRANCHES),
            "人民币",
            "{:,.2f}".format(rng.uniform(-50000, 50000)),
            "{:,.2f}".format(rng.uniform(0, 10**6)),
            "2024/%d/%d" % (rng.randint(1, 12), rng.randint(1, 28)),
            "%08d" % i,
            "转账 & 汇款" if i % 7 == 0 else "消费",
            "",
        ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("html")
    parser.add_argument("text")
    args = parser.parse_args()
    style = "".join(".xl%d{mso-number-format:\"\\@\";border:.5pt solid windowtext;}\n" % i for i in range(200))
    with open(args.html, "w", encoding="gbk", newline="") as page:
        page.write('<html xmlns:x="urn:schemas-microsoft-com:office:excel"><head><style>%s</style>'
                   '<meta http-equiv="Content-Type" content="text/html; charset=gb2312"><title>交易明细</title>'
                   '</head><body><h3>交易明细</h3><table border=1>\n' % style)
        for row in rows(args.rows, args.seed):
            cells = "".join("<td class=xl1 x:str>%s</td>" % cell.replace("&", "&amp;") if cell else "<td>&nbsp;</td>"
                            for cell in row)
            page.write("<tr>%s</tr>\n" % cells)
        page.write("</table><p>打印时间：2024-01-05</p></body></html>\n")
    with open(args.text, "w", encoding="gbk", newline="") as text:
        for row in rows(args.rows, args.seed):
            text.write("\t".join(row) + "\r\n")


if __name__ == "__main__":
    main()
