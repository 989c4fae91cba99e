#pragma once
// One user manual, from its HTML source to an A4 PDF: a title page, a table of contents
// with page numbers, numbered chapters and sections, running heads and page numbers.
//
// The source is ordinary HTML as Qt's rich-text engine reads it, with a few conventions:
// * <title> names the manual (PDF metadata and the running head);
// * <meta name="page" content="Page"> is the word printed before the page number;
// * the comment <!-- contents --> is replaced by the table of contents;
// * <h1> are chapters and <h2> sections; both are numbered here and listed in the
//   contents, <h3> is neither;
// * "manual.css" beside the source is the style sheet of every manual;
// * pictures are looked up relative to the source and shown at 85 % of their size
//   (screenshots print sharper so), never wider than the text; width and height
//   attributes, where given, are taken as they are.

#include <QString>

namespace manual {

struct RenderResult {
    bool ok = false;
    QString error;  // one sentence naming the file and what is wrong
    int pages = 0;
};

RenderResult renderManual(const QString& sourcePath, const QString& pdfPath);

}  // namespace manual
