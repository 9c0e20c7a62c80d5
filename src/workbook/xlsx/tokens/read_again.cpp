#include "workbook/xlsx/tokens/read_again.hpp"

#include "workbook/error.hpp"

namespace workbook::xlsx {

bool read_again_in_one_piece(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LeftToParser&) {
        return true;
    } catch (const Error& error) {
        // A damaged cell or a broken entry: the XML parser's reading reports it, with its position and the part.
        return error.kind() != ErrorKind::too_large;
    } catch (...) {
        return false;
    }
}

}  // namespace workbook::xlsx
