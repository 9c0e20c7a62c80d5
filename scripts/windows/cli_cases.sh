# The command-line program's end-to-end cases under Wine. Sourced by scripts/test-windows.sh,
# which provides $build_dir, $results, record, run_wine and windows_path.

source "$repo/scripts/project_facts.sh"
suffix=$(output_suffix)

# check NAME CONDITION...: one expectation of a case; a failed one is logged.
case_ok=true
check() {
  local what=$1
  shift
  if ! "$@"; then
    log "  FAILED: $what"
    case_ok=false
  fi
}

has() { grep -qF -- "$2" "$1"; }
same() { cmp -s "$1" "$2"; }
no_temporary_in() { ! compgen -G "$1/~convert_csv-*.tmp" >/dev/null; }
# A file as the command line's messages name it: its full Windows path, with '\' as typed.
shown_path() { windows_path "$1"; }


cli() {  # FOLDER FILE: runs the CLI on FOLDER/FILE; its output in FOLDER/out, FOLDER/err
  local status=0
  run_wine "$build_dir/convert_csv_cli.exe" "$(windows_path "$1/$2")" >"$1/out" 2>"$1/err" || status=$?
  echo "$status" >"$1/status"
}

# converts_as FOLDER NAME CSV SAID: FOLDER/NAME.xls converts to CSV (printf's format), and the log
# says what the file really was.
converts_as() {
  cli "$1" "$2.xls"
  check "$2: status 0" [ "$(cat "$1/status")" = 0 ]
  check "$2: the CSV" same "$1/$2$suffix" <(printf "$3")
  check "$2: the log says what it was" has "$1/err" "这个 .xls 档案$4，已转换其中的表格"
}

finish_case() {
  log "case $1: $($case_ok && echo passed || echo failed)"
  record "cli_$1" "$($case_ok && echo 0 || echo 1)"
  case_ok=true
}

run_cli_cases() {
  local cases=$results/cases
  mkdir -p "$cases"
  run_wine "$build_dir/helpers/windows_case_files.exe" "$(windows_path "$cases")"

  # A Chinese folder and file name; the log lines as UTF-8 bytes in a redirected stream.
  local folder=$cases/报表目录
  mkdir -p "$folder" && cp "$cases/small.xlsx" "$folder/报表.xlsx"
  cli "$folder" 报表.xlsx
  check "status 0" [ "$(cat "$folder/status")" = 0 ]
  check "the CSV" same "$folder/报表$suffix" <(printf '名称,1\r\n苹果,3\r\n')
  check "the log names it" has "$folder/err" "转出档案:$(shown_path "$folder/报表$suffix")"
  check "the table on standard output" has "$folder/out" 苹果
  finish_case chinese_names

  # A path longer than 260 characters.
  folder=$cases/长路径
  local part
  for part in 1 2 3 4 5 6; do folder+=/a_folder_whose_long_name_takes_the_path_past_the_old_limit_$part; done
  mkdir -p "$folder" && cp "$cases/small.xlsx" "$folder/表.xlsx"
  cli "$folder" 表.xlsx
  check "a path of $(windows_path "$folder/表$suffix" | wc -m) characters" [ "$(cat "$folder/status")" = 0 ]
  check "the CSV" same "$folder/表$suffix" <(printf '名称,1\r\n苹果,3\r\n')
  finish_case long_path

  # An .xls whose text is in code page 936.
  folder=$cases/旧版
  mkdir -p "$folder" && cp "$cases/cp936.xls" "$folder/旧表.xls"
  cli "$folder" 旧表.xls
  check "status 0" [ "$(cat "$folder/status")" = 0 ]
  check "the CSV" same "$folder/旧表$suffix" <(printf '中文,你好\r\n')
  finish_case codepage_936

  # An Excel 4.0 worksheet file (a bare BIFF4 stream) from a Chinese-named folder.
  folder=$cases/四版
  mkdir -p "$folder" && cp "$cases/biff4.xls" "$folder/四版表.xls"
  cli "$folder" 四版表.xls
  check "status 0" [ "$(cat "$folder/status")" = 0 ]
  check "the CSV" same "$folder/四版表$suffix" <(printf '中文,1.5\r\n')
  finish_case biff4_worksheet

  # An XML Spreadsheet 2003 under an .xls name, in UTF-16 as Excel's "Save as XML" may write it.
  folder=$cases/二〇〇三
  mkdir -p "$folder"
  printf '%s' '<?xml version="1.0" encoding="UTF-16"?><?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
<Styles><Style ss:ID="d"><NumberFormat ss:Format="Short Date"/></Style></Styles><Worksheet ss:Name="表一"><Table>
<Row><Cell><Data ss:Type="String">日期</Data></Cell><Cell ss:StyleID="d"><Data ss:Type="DateTime">2024-01-05T00:00:00.000</Data></Cell>
<Cell><Data ss:Type="Boolean">1</Data></Cell><Cell><Data ss:Type="Number">0.1</Data></Cell></Row></Table></Worksheet></Workbook>' |
    iconv -f UTF-8 -t UTF-16 >"$folder/报表2003.xls"
  cli "$folder" 报表2003.xls
  check "status 0" [ "$(cat "$folder/status")" = 0 ]
  check "the CSV" same "$folder/报表2003$suffix" <(printf '日期,2024-01-05,TRUE,0.1\r\n')
  finish_case xml_spreadsheet_2003

  # Text named .xls: GBK and UTF-16 tab-separated text; the code pages are Windows' own here,
  # and each log says what the file really was.
  folder=$cases/网页与文本
  mkdir -p "$folder"
  printf '代码\t名称\r\n600000\t1,234.50\r\n' | iconv -f UTF-8 -t GBK >"$folder/文本.xls"
  { printf '\xff\xfe'; printf '代码\t名称\r\n600000\t浦发\r\n' | iconv -f UTF-8 -t UTF-16LE; } >"$folder/统一码.xls"
  converts_as "$folder" 文本 '代码,名称\r\n600000,"1,234.50"\r\n' '其实是纯文本（以制表符分隔，GB18030 编码）'
  converts_as "$folder" 统一码 '代码,名称\r\n600000,浦发\r\n' '其实是纯文本（以制表符分隔，UTF-16LE 编码）'
  finish_case text_files

  # Web pages named .xls: a bank's export (long style sheet first, the charset in a <meta>,
  # text around the table, x:str cells, <br>, &nbsp; and colspan) in GBK and in UTF-8, and
  # Excel's single file web page with its part in GBK quoted-printable or UTF-8 base64. The CSV
  # bytes are those of the Linux build.
  local page='<html xmlns:x="urn:schemas-microsoft-com:office:excel"><head><style>.xl65{mso-number-format:"\@";}
td{border:.5pt solid windowtext;}</style>
<meta http-equiv="Content-Type" content="text/html; charset=gb2312"><title>交易明细</title></head><body>
<h3>交易明细</h3>
<table border=1><tr><th>账号<th>户名<th>金额<th>日期<th>备注
<tr><td class=xl65 x:str>622202123456789012</td><td>张三</td><td x:num="1234.5">1,234.50</td><td>2024/1/5</td><td>转账&amp;汇款<br>第二行</td>
<tr><td class=xl65>00123</td><td colspan=2>&nbsp;跨两列&nbsp;</td><td>&nbsp;</td><td></td>
</table><p>打印时间：2024-01-05</p></body></html>'
  printf '%s' "$page" | iconv -f UTF-8 -t GBK >"$folder/网页.xls"
  printf '%s' "${page/charset=gb2312/charset=utf-8}" >"$folder/网页UTF8.xls"
  printf '%s\r\n' 'MIME-Version: 1.0' 'X-Document-Type: Workbook' \
    'Content-Type: multipart/related; boundary="----=_NextPart_01"' '' 'This document is a Single File Web Page.' '' \
    '------=_NextPart_01' 'Content-Location: file:///C:/x/book.htm' 'Content-Transfer-Encoding: quoted-printable' \
    'Content-Type: text/html; charset="gb2312"' '' \
    '<html><body><table x:str><tr><td>=C3=FB=B3=C6</td><td>=B4=FA=C2=EB</td></tr=' \
    '><tr><td>=C6=D6=B7=A2=D2=F8=D0=D0</td><td>00600000</td></tr></table></body>=' \
    '</html>' '------=_NextPart_01--' >"$folder/单个文件网页.xls"
  {
    printf '%s\r\n' 'MIME-Version: 1.0' 'Content-Type: multipart/related; boundary="b"' '' '--b' \
      'Content-Location: file:///C:/x/book.htm' 'Content-Transfer-Encoding: base64' \
      'Content-Type: text/html; charset="utf-8"' ''
    printf '%s' '<table><tr><td>名称</td><td>代码</td></tr><tr><td>浦发银行</td><td>00600000</td></tr></table>' | base64
    printf '%s\r\n' '--b--'
  } >"$folder/单个文件网页UTF8.xls"
  local bank='账号,户名,金额,日期,备注\r\n622202123456789012,张三,"1,234.50",2024/1/5,"转账&汇款\n第二行"\r\n00123,跨两列,,,\r\n'
  local mhtml='名称,代码\r\n浦发银行,00600000\r\n'
  converts_as "$folder" 网页 "$bank" '其实是网页（HTML，GB18030 编码）'
  converts_as "$folder" 网页UTF8 "$bank" '其实是网页（HTML，UTF-8 编码）'
  converts_as "$folder" 单个文件网页 "$mhtml" '其实是单个文件网页（MHTML）'
  converts_as "$folder" 单个文件网页UTF8 "$mhtml" '其实是单个文件网页（MHTML）'
  finish_case web_pages

  # The old CSV open in another program that shares it with nobody.
  folder=$cases/占用
  mkdir -p "$folder" && cp "$cases/small.xlsx" "$folder/表.xlsx"
  printf 'old\r\n' >"$folder/表$suffix"
  wine "$build_dir/helpers/windows_hold_file.exe" "$(windows_path "$folder/表$suffix")" \
    "$(windows_path "$cases/held")" &
  local holder=$!
  wait_until 30 "the helper to hold the old CSV" test -e "$cases/held" || true
  cli "$folder" 表.xlsx
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  check "status 1" [ "$(cat "$folder/status")" = 1 ]
  check "the in-use message" has "$folder/err" \
    "ERROR:convert_csv:转档失败：文件 $(shown_path "$folder/表$suffix") 正被其他程序使用：请先关闭打开它的程序，再重新转档。"
  check "the old CSV kept" same "$folder/表$suffix" <(printf 'old\r\n')
  check "no temporary file left" no_temporary_in "$folder"
  finish_case file_in_use

  # Control+C while the job runs (reading takes a second or so, writing a tenth): the job
  # still finishes and writes the CSV whole, and the program says it was interrupted.
  folder=$cases/中断
  mkdir -p "$folder" && cp "$cases/large.xlsx" "$folder/大表.xlsx"
  printf 'old\r\n' >"$folder/大表$suffix"
  : >"$folder/err"
  # With job control on, a background job keeps SIGINT (a script's would ignore it); wine is
  # started directly so that $! is its process.
  set -m
  wine "$build_dir/convert_csv_cli.exe" "$(windows_path "$folder/大表.xlsx")" >/dev/null 2>"$folder/err" &
  local job=$!
  set +m
  wait_until 60 "the job to start reading" has "$folder/err" 正在读取文件 || true
  # Wine turns SIGINT into the console's Control+C event.
  kill -INT "$job" 2>/dev/null || true
  local status=0
  wait "$job" || status=$?
  check "status 130 after Control+C (got $status)" [ "$status" = 130 ]
  check "the interruption said" has "$folder/err" "convert_csv_cli: 已中断 / interrupted"
  check "the whole CSV" [ "$(wc -l <"$folder/大表$suffix")" = 200000 ]
  check "no temporary file left" no_temporary_in "$folder"
  finish_case control_c_during_job
}
