// The fastest reading of an XML spreadsheet: its bytes tokenized with the
// .xlsx scanner's lexer (the same checks of names, attributes, references and
// UTF-8, the same SIMD runs) and handed to a handler as expat without
// namespaces hands them: names as written, namespace declarations among the
// attributes, so the handler resolves prefixes as it does for that reading.
// Expat itself is most of the time of a large document. What the scanner does
// not read (another encoding, CDATA, a DOCTYPE, a name beyond ASCII, very many
// attributes, anything not well-formed) throws LeftToParser, and expat reads
// the document.
#pragma once

#include "workbook/xlsx/tokens/xml_tokenizer.hpp"
#include "workbook/xml/xml_parser.hpp"

namespace workbook::xml2003 {

// Reads a whole document into `handler`, or up to where the handler is finished.
void scan_document(xlsx::ScanInput& input, xml::XmlHandler& handler);

}  // namespace workbook::xml2003
