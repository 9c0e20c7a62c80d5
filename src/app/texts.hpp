// The window's fixed texts.
#pragma once

#include <QString>

namespace app::texts {

inline const QString window_title = QStringLiteral("v1.00：Tessaval");
inline const QString error_title = QStringLiteral("錯誤");

inline const QString p1_heading = QStringLiteral("选择汇入档案进行转档");
inline const QString p1_prompt = QStringLiteral("选择【汇入档(.xlsx,xls)】");
inline const QString p1_browse = QStringLiteral("选择文件");
inline const QString p1_convert = QStringLiteral("一键转档");
inline const QString p1_file_filters = QStringLiteral("xlsx files (*.xlsx);;xls files (*.xls)");
inline const QString p1_no_file = QStringLiteral("尚未选择文件！");

inline const QString p2_tab = QStringLiteral(" 目前进度 ");
inline const QString p2_status = QStringLiteral(" 状态列 ");
inline const QString p2_back = QStringLiteral("重新选择文件");
inline const QString p2_busy = QStringLiteral("转档已启动，请勿重复操作。");

}  // namespace app::texts
