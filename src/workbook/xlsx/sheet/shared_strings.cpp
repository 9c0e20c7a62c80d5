#include "workbook/xlsx/sheet/shared_strings.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "csv/field_rule.hpp"
#include "workbook/error.hpp"
#include "workbook/xlsx/bytes/read_ahead.hpp"
#include "workbook/xlsx/package/ooxml_names.hpp"
#include "workbook/xlsx/package/part_reader.hpp"
#include "workbook/xlsx/sheet/string_scanner.hpp"
#include "workbook/xlsx/sheet/text_escape.hpp"
#include "workbook/xlsx/slices/slice_readers.hpp"
#include "workbook/xml/read_again.hpp"

namespace workbook::xlsx {

// An <si> holds its text in a <t>, or in the <t> of each rich-text run <r>; the
// <t> inside phonetic runs (<rPh>) is a reading aid, not part of the text. The
// fast scanner and the XML parser both hand the items over through this.
class SharedStringsHandler final : public xml::XmlHandler, public StringItems {
public:
    SharedStringsHandler(SharedStrings& strings, MemoryBudget& budget) : strings_(strings), budget_(budget) {
        strings_.charge_ = BudgetCharge(budget_);
    }
    SharedStringsHandler(const SharedStringsHandler&) = delete;
    SharedStringsHandler& operator=(const SharedStringsHandler&) = delete;
    SharedStringsHandler(SharedStringsHandler&&) = delete;
    SharedStringsHandler& operator=(SharedStringsHandler&&) = delete;
    ~SharedStringsHandler() override = default;

    void start_element(const xml::XmlName& name, const xml::XmlAttributes& /*attributes*/) override {
        ++depth_;
        if (!in_item_ && depth_ == 2 && name.local == "si" && is_spreadsheet_ns(name.ns)) {
            in_item_ = true;
            begin_item();
        } else if (in_item_ && is_spreadsheet_ns(name.ns)) {
            if (depth_ == 3 && name.local == "r") {
                in_run_ = true;
            } else if (name.local == "t" && (depth_ == 3 || (depth_ == 4 && in_run_))) {
                text_depth_ = depth_;
            }
        }
    }

    void end_element() override {
        if (depth_ == text_depth_) {
            text_depth_ = 0;
        }
        if (depth_ == 3) {
            in_run_ = false;
        } else if (depth_ == 2 && in_item_) {
            in_item_ = false;
            end_item();
        }
        --depth_;
    }

    void characters(std::string_view text) override {
        if (text_depth_ != 0) {
            append_text(text);
        }
    }

    void begin_item() override { raw_.clear(); }

    void append_text(std::string_view text) override {
        raw_.append(text);
        charge_growth();
    }

    void end_item() override {
        decoded_.clear();
        append_unescaped(decoded_, raw_);
        std::vector<TextBlock>& blocks = strings_.blocks_;
        if (blocks.empty() || blocks.back().room() < decoded_.size()) {
            new_block(decoded_.size());
        }
        blocks.back().append(decoded_);
        strings_.ends_.push_back((std::uint64_t{blocks.size() - 1} << 32U) | blocks.back().size());
        strings_.plain_.push_back(csv::is_plain(decoded_));
        charge_growth();
    }

    // Ends a reading that the strings outlive: the working buffers go, the last
    // block is cut to what it holds, and the charge becomes what the strings hold.
    void settle() {
        raw_ = std::string();
        decoded_ = std::string();
        if (!strings_.blocks_.empty()) {
            TextBlock& last = strings_.blocks_.back();
            block_bytes_ -= last.capacity();
            last.shrink_to_fit();
            block_bytes_ += last.capacity();
        }
        true_up();
    }

    // Takes over the strings of the next slice, and what they were charged.
    void append(SharedStrings&& later) {
        SharedStrings& strings = strings_;
        const std::uint64_t first_block = strings.blocks_.size();
        grow_to(strings.blocks_, strings.blocks_.size() + later.blocks_.size());
        for (TextBlock& block : later.blocks_) {
            block_bytes_ += block.capacity();
            strings.blocks_.push_back(std::move(block));
        }
        grow_to(strings.ends_, strings.ends_.size() + later.ends_.size());
        for (const std::uint64_t end : later.ends_) {
            strings.ends_.push_back(end + (first_block << 32U));
        }
        strings.plain_.insert(strings.plain_.end(), later.plain_.begin(), later.plain_.end());
        strings.charge_.absorb(std::move(later.charge_));
        later = SharedStrings();
        true_up();
    }

    // Room for `count` items, growing by half at least, so that joining many pieces stays linear.
    template <typename T>
    static void grow_to(std::vector<T>& items, std::size_t count) {
        if (count > items.capacity()) {
            items.reserve(std::max(count, items.capacity() + items.capacity() / 2));
        }
    }

    // Drops what an abandoned reading collected, and its charge.
    void reset() noexcept {
        block_bytes_ = 0;
        strings_ = SharedStrings();
        strings_.charge_ = BudgetCharge(budget_);
        raw_ = std::string();
        decoded_ = std::string();
    }

private:
    // Blocks start small and double the table up to this size each; a longer string gets a block of its own size.
    static constexpr std::size_t first_block_size = 256;
    static constexpr std::size_t max_block_size = std::size_t{4} << 20U;
    static constexpr std::size_t max_block_offset = 0xFFFFFFFFU;

    void new_block(std::size_t needed) {
        if (needed > max_block_offset) {
            throw Error(ErrorKind::too_large, "共享字符串过长");
        }
        const std::size_t size = std::max(needed, std::clamp(block_bytes_, first_block_size, max_block_size));
        strings_.charge_.add(size);  // before it is allocated; charge_growth counts it from now on
        TextBlock block(size);
        block_bytes_ += block.capacity();
        strings_.blocks_.push_back(std::move(block));
    }

    std::size_t held() const noexcept {
        return block_bytes_ + strings_.blocks_.capacity() * sizeof(TextBlock) +
               strings_.ends_.capacity() * sizeof(std::uint64_t) + strings_.plain_.capacity() / 8 + raw_.capacity() +
               decoded_.capacity();
    }

    void charge_growth() {
        const std::size_t now = held();
        if (now > strings_.charge_.bytes()) {
            strings_.charge_.add(now - strings_.charge_.bytes());
        }
    }

    // The charge made exactly what is held, either way.
    void true_up() { strings_.charge_.set(held()); }

    SharedStrings& strings_;
    MemoryBudget& budget_;
    std::string raw_;      // the current item's text before its escapes are decoded
    std::string decoded_;  // and after
    std::size_t block_bytes_ = 0;
    int depth_ = 0;
    int text_depth_ = 0;  // of the <t> whose text counts, 0 outside
    bool in_item_ = false;
    bool in_run_ = false;
};

namespace {

// Each slice's items go into strings of their own, joined to the first slice's in order.
class StringsReading {
public:
    using Piece = SharedStrings;

    StringsReading(SharedStringsHandler& handler, MemoryBudget& budget) : handler_(handler), budget_(budget) {}

    bool read_first(std::span<const char> bytes, SlicePlace place, RootNamespaces& root) {
        if (!scan_shared_strings_slice(bytes, place, root, handler_)) {
            return false;
        }
        handler_.settle();
        return true;
    }

    std::optional<Piece> read_piece(std::span<const char> bytes, SlicePlace place, const RootNamespaces& root) {
        Piece piece;
        SharedStringsHandler handler(piece, budget_);
        RootNamespaces names = root;
        if (!scan_shared_strings_slice(bytes, place, names, handler)) {
            return std::nullopt;
        }
        handler.settle();
        return piece;
    }

    bool join(Piece&& piece) {
        handler_.append(std::move(piece));
        return true;
    }

    static void discard(Piece& piece) noexcept { piece = Piece(); }

    void abandon() noexcept { handler_.reset(); }

private:
    SharedStringsHandler& handler_;
    MemoryBudget& budget_;
};

bool scan(const ZipArchive& archive, std::uint64_t entry, SharedStringsHandler& handler, MemoryBudget& budget,
          xml::HandOver& hand_over) {
    return xml::or_read_again(
        [&] {
            ZipEntryReader reader = archive.open_entry(entry);
            ReadAhead ahead([&reader](std::span<char> buffer) { return reader.read(buffer); },
                            read_ahead_shape(reader.declared_size()));
            return scan_shared_strings(ahead, handler, budget, &hand_over);
        },
        &hand_over);
}

}  // namespace

SharedStrings SharedStrings::read(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                                  MemoryBudget& budget, const PartRoute& route) {
    SharedStrings strings;
    read_part(
        part_name, route,
        [&] {
            auto sliced = read_in_slices(archive, entry, budget, route.slicing);
            if (sliced) {
                strings = std::move(*sliced);
            }
            return sliced.has_value();
        },
        [&](xml::HandOver& hand_over) {
            SharedStringsHandler handler(strings, budget);
            if (scan(archive, entry, handler, budget, hand_over)) {
                return true;
            }
            handler.reset();
            return false;
        },
        [&] {
            SharedStringsHandler reference(strings, budget);
            parse_part(archive, entry, part_name, reference);
        });
    return strings;
}

std::optional<SharedStrings> SharedStrings::read_in_slices(const ZipArchive& archive, std::uint64_t entry,
                                                           MemoryBudget& budget, const SliceOptions& slicing) {
    SharedStrings strings;
    SharedStringsHandler handler(strings, budget);
    StringsReading reading(handler, budget);
    if (!read_part_in_slices(archive, entry, "si", reading, slicing)) {
        return std::nullopt;
    }
    return strings;
}

}  // namespace workbook::xlsx
