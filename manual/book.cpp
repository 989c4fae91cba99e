#include "manual/book.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <memory>
#include <vector>

namespace manual {
namespace {

// Layout units are pixels of a 96 dpi device, the screen's: sizes in the sources and
// of the screenshots mean what they mean on screen.
constexpr int kDpi = 96;
constexpr double kMarginSideMm = 20;
constexpr double kMarginTopMm = 24;
constexpr double kMarginBottomMm = 22;
// Screenshots are taken at 96 dpi; a little smaller they print sharper and still read
// as the window on the screen does.
constexpr double kPictureScale = 0.85;
const QString kContentsMarker = QStringLiteral("<!-- contents -->");

double mm(double v) {
    return v / 25.4 * kDpi;
}

struct Heading {
    int level = 0;
    QString text;  // with its number
    int page = 0;  // 1-based, the title page is page 1
    bool operator==(const Heading&) const = default;
};

struct Source {
    QString html;
    QString css;
    QString title;
    QString pageWord;
    QMap<QString, QImage> pictures;  // by the name the source uses
};

bool readText(const QString& path, QString& text, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    text = QString::fromUtf8(f.readAll());
    return true;
}

QString firstMatch(const QString& text, const QString& pattern) {
    auto m = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption)
                 .match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

bool loadSource(const QString& path, Source& s, QString& error) {
    if (!readText(path, s.html, error)) return false;
    const QDir dir = QFileInfo(path).dir();
    if (QFileInfo::exists(dir.filePath("manual.css")) && !readText(dir.filePath("manual.css"), s.css, error))
        return false;
    s.title = firstMatch(s.html, QStringLiteral("<title>(.*?)</title>"));
    s.pageWord = firstMatch(s.html, QStringLiteral("<meta\\s+name=\"page\"\\s+content=\"([^\"]*)\""));
    if (!s.html.contains(kContentsMarker)) {
        error = QStringLiteral("%1: no %2 marker for the table of contents").arg(path, kContentsMarker);
        return false;
    }
    // A missing picture is a mistake in the source, not something to print around.
    QRegularExpression img(QStringLiteral("<img[^>]*\\bsrc=\"([^\"]+)\""),
                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = img.globalMatch(s.html); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (s.pictures.contains(name)) continue;
        QImage picture(dir.filePath(name));
        if (picture.isNull()) {
            error = QStringLiteral("%1: the picture %2 cannot be read").arg(path, dir.filePath(name));
            return false;
        }
        s.pictures.insert(name, picture);
    }
    return true;
}

void numberHeadings(QTextDocument& doc) {
    int chapter = 0;
    int section = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        QString number;
        if (level == 1) {
            number = QString::number(++chapter);
            section = 0;
        } else if (level == 2) {
            number = QStringLiteral("%1.%2").arg(chapter).arg(++section);
        } else {
            continue;
        }
        QTextCursor c(b);
        c.insertText(number + QStringLiteral("  "));
    }
}

void fitPictures(QTextDocument& doc, const Source& s, double maxWidth) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat()) continue;
            QTextImageFormat fmt = f.charFormat().toImageFormat();
            const QImage picture = s.pictures.value(fmt.name());
            if (picture.isNull()) continue;
            double w = fmt.width() > 0 ? fmt.width() : picture.width() * kPictureScale;
            double h = fmt.height() > 0 ? fmt.height() : picture.height() * w / picture.width();
            if (w > maxWidth) {
                h = h * maxWidth / w;
                w = maxWidth;
            }
            fmt.setWidth(w);
            fmt.setHeight(h);
            QTextCursor c(&doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(fmt);
        }
    }
}

QString contentsHtml(const std::vector<Heading>& headings) {
    QString html =
        QStringLiteral("<table class=\"contents\" width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    for (const Heading& h : headings) {
        html +=
            QStringLiteral(
                "<tr><td class=\"contents%1\">%2</td><td class=\"contents%1\" align=\"right\">%3</td></tr>")
                .arg(h.level)
                .arg(h.text.toHtmlEscaped())
                .arg(h.page);
    }
    return html + QStringLiteral("</table>");
}

// Lines of <pre> blocks do not wrap; one that runs past the text is cut off on paper.
QString overlongLine(QTextDocument& doc, double width) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!b.blockFormat().nonBreakableLines()) continue;
        const QTextLayout* l = b.layout();
        for (int i = 0; i < l->lineCount(); ++i) {
            if (l->position().x() + l->lineAt(i).x() + l->lineAt(i).naturalTextWidth() > width + 0.5)
                return b.text();
        }
    }
    return QString();
}

void breakBefore(QTextBlock b) {
    QTextBlockFormat f = b.blockFormat();
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(b).setBlockFormat(f);
}

// What a reader expects to find together: a heading with the first lines after it, a
// picture with its caption, a note box in one piece. Moves whatever ends up torn apart
// at a page's foot to the next page; says whether anything moved.
bool keepTogether(QTextDocument& doc, double pageHeight) {
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    auto page = [&](double y) { return int((y + 0.5) / pageHeight); };
    auto roomBelow = [&](double y) { return (page(y) + 1) * pageHeight - y; };
    bool moved = false;
    for (QTextFrame::iterator it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextTable* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            const QRectF r = layout->frameBoundingRect(table);
            if (table->rows() == 1 && r.height() < pageHeight && page(r.top()) != page(r.bottom() - 1)) {
                QTextFrameFormat f = table->frameFormat();
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                table->setFrameFormat(f);
                moved = true;
            }
            continue;
        }
        const QTextBlock b = it.currentBlock();
        if (!b.isValid() || b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
        const QRectF r = layout->blockBoundingRect(b);
        const int level = b.blockFormat().headingLevel();
        bool picture = false;
        for (auto f = b.begin(); !f.atEnd(); ++f) picture |= f.fragment().charFormat().isImageFormat();
        // Three lines of text under a heading, one caption line under a picture.
        const double needed = level > 0 ? r.height() + 48 : picture ? r.height() + 20 : 0;
        if (needed > 0 && needed < pageHeight && roomBelow(r.top()) < needed) {
            breakBefore(b);
            moved = true;
        }
    }
    return moved;
}

class Book {
public:
    Book(const Source& s, QPdfWriter& writer, QSizeF body) : s_(s), writer_(writer), body_(body) {}

    // Lays the manual out with the given contents and reads back where each heading landed.
    std::unique_ptr<QTextDocument> layout(const QString& contents, std::vector<Heading>& headings,
                                          QString* tooLong = nullptr) const {
        auto doc = std::make_unique<QTextDocument>();
        doc->documentLayout()->setPaintDevice(&writer_);
        doc->setUseDesignMetrics(true);
        doc->setDocumentMargin(0);
        // Without ligatures the text copies and searches as written ("fi", not one glyph).
        QFont base = doc->defaultFont();
        base.setStyleStrategy(QFont::PreferNoShaping);
        doc->setDefaultFont(base);
        doc->setDefaultStyleSheet(s_.css);
        for (auto it = s_.pictures.cbegin(); it != s_.pictures.cend(); ++it)
            doc->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
        QString html = s_.html;
        html.replace(kContentsMarker, contents);
        doc->setHtml(html);
        numberHeadings(*doc);
        fitPictures(*doc, s_, body_.width());
        doc->setPageSize(body_);
        // The layout runs lazily; positions are only final once all of it is done.
        doc->pageCount();
        for (int pass = 0; pass < 50 && keepTogether(*doc, body_.height()); ++pass) doc->pageCount();
        if (tooLong) *tooLong = overlongLine(*doc, body_.width());

        headings.clear();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const int level = b.blockFormat().headingLevel();
            if (level != 1 && level != 2) continue;
            const QTextLayout* l = b.layout();
            double y = l->position().y() + (l->lineCount() > 0 ? l->lineAt(0).y() : 0);
            // A heading pushed onto a new page starts exactly at its top; half a pixel keeps
            // rounding from putting it on the page before.
            headings.push_back({level, b.text().simplified(), int((y + 0.5) / body_.height()) + 1});
        }
        return doc;
    }

private:
    const Source& s_;
    QPdfWriter& writer_;
    QSizeF body_;
};

}  // namespace

RenderResult renderManual(const QString& sourcePath, const QString& pdfPath) {
    RenderResult r;
    Source s;
    if (!loadSource(sourcePath, s, r.error)) return r;

    QPdfWriter writer(pdfPath);
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(s.title);
    writer.setCreator(QStringLiteral("Morvane"));
    const QRectF page = writer.pageLayout().fullRectPixels(kDpi);
    const QRectF body(mm(kMarginSideMm), mm(kMarginTopMm), page.width() - 2 * mm(kMarginSideMm),
                      page.height() - mm(kMarginTopMm) - mm(kMarginBottomMm));

    // The contents' own length never changes with its numbers, so the pages settle after
    // one more pass; a few more are allowed for a heading that moves across a page break.
    Book book(s, writer, body.size());
    std::vector<Heading> headings;
    std::unique_ptr<QTextDocument> doc = book.layout(contentsHtml({}), headings);
    std::vector<Heading> placed;
    QString tooLong;
    for (int pass = 0; pass < 5; ++pass) {
        doc = book.layout(contentsHtml(headings), placed, &tooLong);
        if (placed == headings) break;
        headings = placed;
    }
    if (!tooLong.isEmpty()) {
        r.error =
            QStringLiteral("%1: this preformatted line is wider than the page: %2").arg(sourcePath, tooLong);
        return r;
    }

    QPainter p;
    if (!p.begin(&writer)) {
        r.error = QStringLiteral("%1: cannot be written").arg(pdfPath);
        return r;
    }
    // Screenshots hold text: kept as they are, not re-encoded as JPEG.
    p.setRenderHint(QPainter::LosslessImageRendering);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPointSizeF(8);
    const QColor grey(0x55, 0x5f, 0x6d);
    const int pages = doc->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        p.save();
        p.translate(body.left(), body.top() - i * body.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        // A picture pushed onto the next page starts right at this page's bottom edge;
        // without the pixel left out, a hairline of it would show here as well.
        ctx.clip = QRectF(0, i * body.height(), body.width(), body.height() - 1);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        p.setClipRect(ctx.clip);
        doc->documentLayout()->draw(&p, ctx);
        p.restore();
        if (i == 0) continue;  // the title page has neither head nor number

        QString chapter;
        for (const Heading& h : placed)
            if (h.level == 1 && h.page <= i + 1) chapter = h.text;
        p.setFont(small);
        p.setPen(grey);
        const QRectF head(body.left(), mm(10), body.width(), mm(kMarginTopMm - 14));
        p.drawText(head, Qt::AlignLeft | Qt::AlignBottom, s.title);
        p.drawText(head, Qt::AlignRight | Qt::AlignBottom, chapter);
        p.drawLine(QPointF(body.left(), head.bottom() + mm(1.5)),
                   QPointF(body.right(), head.bottom() + mm(1.5)));
        const QRectF foot(body.left(), page.height() - mm(kMarginBottomMm) + mm(8), body.width(), mm(6));
        p.drawText(
            foot, Qt::AlignHCenter | Qt::AlignTop,
            (s.pageWord.isEmpty() ? QString() : s.pageWord + QLatin1Char(' ')) + QString::number(i + 1));
    }
    if (!p.end()) {
        r.error = QStringLiteral("%1: cannot be written").arg(pdfPath);
        return r;
    }
    r.ok = true;
    r.pages = pages;
    return r;
}

}  // namespace manual
