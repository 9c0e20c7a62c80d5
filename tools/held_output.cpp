/*
 * Holds one file's output in said_ in the order it was produced. Each record logged through
 * logger_ reaches Holder, which first moves any text already written to the preview and trace
 * streams into said_ and only then adds the record, so earlier stream text keeps its place.
 * release replays the list through the real logger and streams, then empties it.
 */
#include "held_output.hpp"

#include <utility>

namespace cli {

class HeldOutput::Holder : public logging::Handler {
public:
    explicit Holder(HeldOutput& held) : held_(held) {}

protected:
    void emit(const logging::Record& record) override {
        held_.take_streams();
        held_.said_.push_back({To::logger, record.level, record.message});
    }

private:
    HeldOutput& held_;
};

HeldOutput::HeldOutput(const logging::Logger& shown_by) : logger_(shown_by.name(), nullptr) {
    logger_.set_level(shown_by.effective_level());
    logger_.add_handler(std::make_shared<Holder>(*this));
}

void HeldOutput::take_streams() {
    for (auto [stream, to] : {std::pair{&preview_, To::out}, std::pair{&trace_, To::err}}) {
        std::string text = std::move(*stream).str();
        if (!text.empty()) {
            said_.push_back({to, 0, std::move(text)});
        }
        // Resetting with str({}) leaves the stream empty for the next text, whatever state the
        // moving str() left it in.
        stream->str({});
    }
}

void HeldOutput::release(logging::Logger& logger, std::ostream& out, std::ostream& err) {
    take_streams();
    for (const Said& said : said_) {
        switch (said.to) {
        case To::logger: logger.log(said.level, said.text); break;
        case To::out: out << said.text << std::flush; break;
        case To::err: err << said.text << std::flush; break;
        }
    }
    said_.clear();
}

}  // namespace cli
