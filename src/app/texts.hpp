// The window's fixed texts.
#pragma once

#include <QStringView>

namespace app::texts {

// CONVERT_CSV_VERSION ("1.00") comes from the project's version in CMakeLists.txt.
inline constexpr QStringView window_title = u"v" CONVERT_CSV_VERSION u"：Tessaval";
// The title of the message boxes on both pages.
inline constexpr QStringView error_title = u"錯誤";

inline constexpr QStringView p1_heading = u"选择汇入档案进行转档";
inline constexpr QStringView p1_prompt = u"选择【汇入档(.xlsx,xls)】";
inline constexpr QStringView p1_browse = u"选择文件";
inline constexpr QStringView p1_convert = u"一键转档";
// Qt filter syntax: ";;" separates the filters, and the first is preselected in the dialog.
inline constexpr QStringView p1_file_filters = u"xlsx files (*.xlsx);;xls files (*.xls)";
// Shown when the convert button is pressed with an empty path.
inline constexpr QStringView p1_no_file = u"尚未选择文件！";

// The spaces pad the tab and group titles.
inline constexpr QStringView p2_tab = u" 目前进度 ";
inline constexpr QStringView p2_status = u" 状态列 ";
inline constexpr QStringView p2_back = u"重新选择文件";
// Shown by the back button while the busy flag is not 0.
inline constexpr QStringView p2_busy = u"转档已启动，请勿重复操作。";

}  // namespace app::texts
