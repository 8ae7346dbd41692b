#pragma once
// An event's description made safe to show: Google's web editor writes HTML, other sources plain text. Only the
// words, paragraphs, line breaks and links are kept; everything else (images, scripts, styles, forms, formatting) is
// dropped, so nothing in a description can load, run or restyle anything.

#include <string>
#include <string_view>
#include <vector>

namespace pellmara {

class DescriptionText {
public:
    // A piece of a paragraph's text; Href (http, https or mailto only) makes it a link. "\n" in Text is a line break.
    struct Run {
        std::string Text;
        std::string Href;
        bool operator==(const Run&) const = default;
    };
    using Paragraph = std::vector<Run>;

    // Reads the text as HTML when it holds markup of a known element (<p>, <br>, <a>, <b>, …), else as plain text
    // whose line breaks and blank lines are kept. Web addresses in the text become links either way.
    explicit DescriptionText(std::string_view description);

    const std::vector<Paragraph>& Paragraphs() const { return paragraphs_; }

    // Qt rich text of the paragraphs, line breaks and links alone, every text escaped.
    std::string Html() const;
    // The words with paragraphs as blank lines and line breaks as such.
    std::string PlainText() const;

private:
    void ReadHtml(std::string_view html);
    void ReadPlain(std::string_view text);
    // Adds text to the current paragraph, its web addresses as links unless it is a link's text already.
    void AddText(std::string_view text, const std::string& href);
    void EndParagraph();

    std::vector<Paragraph> paragraphs_;
    Paragraph current_;
};

} // namespace pellmara
