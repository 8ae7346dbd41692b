/*
 * Turns the XML of a WebDAV answer into DavResource records, or the body of a refused request into
 * its condition names. AnswerReader walks the text once with libxml2's streaming reader and keeps
 * a stack of open elements, each with the meaning Classify gave it from its parent's. Text gathers
 * on the innermost element and is stored when that element ends; properties gather in found_ and
 * reach the response when their propstat ends with a 2xx status. Size, depth and number of
 * responses are limited, and going over a limit throws DavError.
 */
#include "providers/caldav/davmultistatus.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <libxml/xmlreader.h>
#include <memory>
#include <mutex>

namespace pellmara {
namespace {

// Names are compared by namespace and local name, so the prefixes a server picks do not matter.
constexpr std::string_view kDav = "DAV:";
constexpr std::string_view kCalDav = "urn:ietf:params:xml:ns:caldav";
constexpr std::string_view kCalendarServer = "http://calendarserver.org/ns/";
constexpr std::string_view kApple = "http://apple.com/ns/ical/";

// The elements the reader gives meaning to; every other one is walked through for its depth alone.
enum class Element {
    Other,
    Multistatus,
    Response,
    Href,
    Status,
    Propstat,
    Prop,
    SyncToken,
    // properties, inside a prop
    DisplayName,
    CalendarColor,
    ETag,
    CTag,
    // The same DAV:sync-token as SyncToken above, but as a property of one resource; the other one
    // belongs to the whole answer.
    PropSyncToken,
    CalendarData,
    CurrentUserPrincipal,
    CalendarHomeSet,
    ResourceType,
    ComponentSet,
    // inside properties
    PropertyHref,
    Collection,
    Calendar,
    Component,
    // a DAV:error body and its conditions
    Error,
    Condition,
};

struct Name {
    std::string_view Space;
    std::string_view Local;
    bool Is(std::string_view space, std::string_view local) const { return Space == space && Local == local; }
};

Element PropertyOf(const Name& name) {
    if (name.Is(kDav, "displayname")) {
        return Element::DisplayName;
    }
    if (name.Is(kApple, "calendar-color")) {
        return Element::CalendarColor;
    }
    if (name.Is(kDav, "getetag")) {
        return Element::ETag;
    }
    if (name.Is(kCalendarServer, "getctag")) {
        return Element::CTag;
    }
    if (name.Is(kDav, "sync-token")) {
        return Element::PropSyncToken;
    }
    if (name.Is(kCalDav, "calendar-data")) {
        return Element::CalendarData;
    }
    if (name.Is(kDav, "current-user-principal")) {
        return Element::CurrentUserPrincipal;
    }
    if (name.Is(kCalDav, "calendar-home-set")) {
        return Element::CalendarHomeSet;
    }
    if (name.Is(kDav, "resourcetype")) {
        return Element::ResourceType;
    }
    if (name.Is(kCalDav, "supported-calendar-component-set")) {
        return Element::ComponentSet;
    }
    return Element::Other;
}

// What an element means, by where it stands: parent is the meaning of the element it is in.
Element Classify(Element parent, const Name& name, bool top) {
    // The parent settles the meaning: a DAV:href is the resource's own inside a response, a
    // PropertyHref inside current-user-principal or calendar-home-set, and Other anywhere else.
    switch (parent) {
    case Element::Other:
        if (top && name.Is(kDav, "multistatus")) {
            return Element::Multistatus;
        }
        if (top && name.Is(kDav, "error")) {
            return Element::Error;
        }
        // What stands inside an unknown element stays unknown, so an href deep in some other
        // property cannot replace that of the response. top is needed because an empty stack also
        // comes in as Other.
        return Element::Other;
    case Element::Multistatus:
        if (name.Is(kDav, "response")) {
            return Element::Response;
        }
        return name.Is(kDav, "sync-token") ? Element::SyncToken : Element::Other;
    case Element::Response:
        if (name.Is(kDav, "href")) {
            return Element::Href;
        }
        if (name.Is(kDav, "status")) {
            return Element::Status;
        }
        return name.Is(kDav, "propstat") ? Element::Propstat : Element::Other;
    case Element::Propstat:
        if (name.Is(kDav, "prop")) {
            return Element::Prop;
        }
        return name.Is(kDav, "status") ? Element::Status : Element::Other;
    case Element::Prop:
        return PropertyOf(name);
    case Element::CurrentUserPrincipal:
    case Element::CalendarHomeSet:
        return name.Is(kDav, "href") ? Element::PropertyHref : Element::Other;
    case Element::ResourceType:
        if (name.Is(kDav, "collection")) {
            return Element::Collection;
        }
        return name.Is(kCalDav, "calendar") ? Element::Calendar : Element::Other;
    case Element::ComponentSet:
        return name.Is(kCalDav, "comp") ? Element::Component : Element::Other;
    case Element::Error:
        return name.Space == kDav ? Element::Condition : Element::Other;
    default:
        return Element::Other;
    }
}

std::string_view View(const xmlChar* text) {
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

void InitParser() {
    static std::once_flag once;
    // Several workers may read their first answer at the same time; the parser's global setup must
    // run once.
    std::call_once(once, [] { xmlInitParser(); });
}

struct ReaderFree {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

// Whether the prolog, before the root element, holds a declaration (<!DOCTYPE ...). Text later on, such as an
// event's HTML description inside CDATA, does not count.
bool DeclaresDocumentType(std::string_view text) {
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (true) {
        at = text.find('<', at);
        if (at == std::string_view::npos) {
            return false;
        }
        const std::string_view rest = text.substr(at);
        const std::size_t close = rest.starts_with("<?")     ? rest.find("?>")
                                  : rest.starts_with("<!--") ? rest.find("-->")
                                                             : std::string_view::npos;
        if (close == std::string_view::npos) {
            // Nothing to skip here: the root element gives false, a document type true. A comment
            // that never closes also starts with these characters and is refused; an unclosed
            // processing instruction is left to the parser.
            return rest.starts_with("<!");
        }
        // This lands on the closing mark, not behind it; the mark holds no opening bracket, so the
        // next search moves on.
        at += close;
    }
}

// A WebDAV answer never declares a document type; one that does is refused before libxml2 sees it, so no entity
// is ever defined, expanded or fetched.
void CheckBounds(std::string_view text) {
    if (text.size() > kMaxDavAnswerBytes) {
        throw DavError("the answer has " + std::to_string(text.size()) + " bytes, more than the " +
                       std::to_string(kMaxDavAnswerBytes) + " allowed");
    }
    if (DeclaresDocumentType(text)) {
        throw DavError("the answer declares a document type, which a WebDAV answer never does");
    }
}

std::string Trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Walks the elements of one answer, keeping the meaning of each open element, and fills what it finds.
class AnswerReader {
public:
    explicit AnswerReader(std::string_view text) {
        CheckBounds(text);
        InitParser();
        // kMaxDavAnswerBytes must fit an int for this cast. NONET keeps libxml2 from the network;
        // the other two flags stop its own messages, and OnError collects the error text instead.
        reader_.reset(xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        if (!reader_) {
            throw DavError("the XML parser cannot start");
        }
        // The handler keeps this object's address, so the AnswerReader must not be moved after
        // construction.
        xmlTextReaderSetErrorHandler(reader_.get(), &AnswerReader::OnError, this);
    }

    DavMultistatus Multistatus() {
        // A multistatus with no responses in it is still valid; a body with another root is not.
        // The result is moved out, so one reader serves one call.
        Walk();
        if (!sawMultistatus_) {
            throw DavError("the answer is no DAV:multistatus");
        }
        return std::move(result_);
    }

    std::vector<std::string> Conditions() {
        Walk();
        return std::move(conditions_);
    }

private:
    struct Open {
        Element Meaning;
        std::string Text; // the text of the elements whose text counts
    };

    static void OnError(void* self, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr) {
        auto* reader = static_cast<AnswerReader*>(self);
        if (reader->error_.empty() &&
            (severity == XML_PARSER_SEVERITY_ERROR || severity == XML_PARSER_SEVERITY_VALIDITY_ERROR)) {
            reader->error_ = Trimmed(message == nullptr ? "" : message);
        }
    }

    void Walk() {
        int status = 0;
        // 1 means a node was read, 0 the end of the text, a negative value an error, which
        // includes a document cut off in the middle.
        while ((status = xmlTextReaderRead(reader_.get())) == 1) {
            switch (xmlTextReaderNodeType(reader_.get())) {
            case XML_READER_TYPE_ELEMENT:
                Start();
                break;
            case XML_READER_TYPE_END_ELEMENT:
                End();
                break;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            case XML_READER_TYPE_WHITESPACE:
                if (!open_.empty()) {
                    // Text may come in several pieces, such as plain text followed by CDATA, so it
                    // is appended. The text of a child does not go to its parent.
                    open_.back().Text += View(xmlTextReaderConstValue(reader_.get()));
                }
                break;
            // References to entities other than XML's predefined ones arrive as nodes of their
            // own, because substitution is not switched on; they are refused like a declaration.
            case XML_READER_TYPE_DOCUMENT_TYPE:
            case XML_READER_TYPE_ENTITY_REFERENCE:
                throw DavError("the answer declares a document type, which a WebDAV answer never does");
            default:
                break;
            }
        }
        if (status < 0) {
            throw DavError("the answer is not well-formed XML" + (error_.empty() ? "" : ": " + error_));
        }
    }

    void Start() {
        if (open_.size() >= static_cast<std::size_t>(kMaxDavXmlDepth)) {
            throw DavError("the answer nests elements deeper than " + std::to_string(kMaxDavXmlDepth));
        }
        const Name name{View(xmlTextReaderConstNamespaceUri(reader_.get())),
                        View(xmlTextReaderConstLocalName(reader_.get()))};
        const Element meaning = Classify(open_.empty() ? Element::Other : open_.back().Meaning, name, open_.empty());
        switch (meaning) {
        case Element::Multistatus:
            sawMultistatus_ = true;
            break;
        case Element::Response:
            if (result_.Responses.size() >= kMaxDavResponses) {
                throw DavError("the answer holds more than " + std::to_string(kMaxDavResponses) + " responses");
            }
            result_.Responses.emplace_back();
            break;
        case Element::Propstat:
            // Emptied for each propstat, so that properties listed under a 404 do not show up
            // under a 200 that follows. As the status starts at 0, a propstat that has no readable
            // status is not merged.
            found_ = {};
            propstatStatus_ = 0;
            break;
        case Element::Component:
            if (const xmlChar* comp = xmlTextReaderGetAttribute(reader_.get(), BAD_CAST "name")) {
                found_.Components.emplace_back(View(comp));
                // xmlTextReaderGetAttribute gives a copy that the caller must free; Components
                // already holds its own string.
                xmlFree(const_cast<xmlChar*>(comp));
            }
            break;
        case Element::Condition:
            conditions_.emplace_back(name.Local);
            break;
        default:
            break;
        }
        open_.push_back({meaning, {}});
        // An empty element, such as DAV:collection in a resourcetype, gets no end event from
        // libxml2. Without this call it would stay on the stack and its flag would not be set.
        if (xmlTextReaderIsEmptyElement(reader_.get()) == 1) {
            End();
        }
    }

    void End() {
        if (open_.empty()) {
            return;
        }
        Open element = std::move(open_.back());
        // Popped first, so that open_.back() below is the parent of the element that ends.
        open_.pop_back();
        DavResource* response = result_.Responses.empty() ? nullptr : &result_.Responses.back();
        switch (element.Meaning) {
        case Element::Href:
            if (response != nullptr) {
                response->Href = Trimmed(element.Text);
            }
            break;
        case Element::Status:
            if (!open_.empty() && open_.back().Meaning == Element::Propstat) {
                propstatStatus_ = DavStatusCode(Trimmed(element.Text));
            } else if (response != nullptr) {
                response->Status = DavStatusCode(Trimmed(element.Text));
            }
            break;
        case Element::Propstat:
            // Judged at the end of the propstat, so the status may stand before or after the prop.
            // "HTTP/1.1 404 Not Found" gives 404, and found_ is not merged.
            if (response != nullptr && propstatStatus_ >= 200 && propstatStatus_ < 300) {
                Merge(*response);
            }
            break;
        case Element::SyncToken:
            result_.SyncToken = Trimmed(element.Text);
            break;
        case Element::DisplayName:
            found_.DisplayName = Trimmed(element.Text);
            break;
        case Element::CalendarColor:
            found_.CalendarColor = Trimmed(element.Text);
            break;
        case Element::ETag:
            found_.ETag = Trimmed(element.Text);
            break;
        case Element::CTag:
            found_.CTag = Trimmed(element.Text);
            break;
        case Element::PropSyncToken:
            found_.SyncToken = Trimmed(element.Text);
            break;
        case Element::CalendarData:
            // Not trimmed, unlike the other texts: the event data is passed on as it came.
            found_.CalendarData = std::move(element.Text);
            break;
        case Element::PropertyHref:
            if (!open_.empty() && open_.back().Meaning == Element::CurrentUserPrincipal) {
                found_.CurrentUserPrincipal = Trimmed(element.Text);
            } else if (found_.CalendarHomeSet.empty()) {
                // A home set may name several hrefs; the first one that is not empty is kept.
                found_.CalendarHomeSet = Trimmed(element.Text);
            }
            break;
        case Element::Collection:
            found_.IsCollection = true;
            break;
        case Element::Calendar:
            found_.IsCalendar = true;
            break;
        case Element::ComponentSet:
            // Set even for a set with no components, which differs from a resource that sent no
            // set at all: HoldsEvents says no to the first and yes to the second.
            found_.HasComponentSet = true;
            break;
        default:
            break;
        }
    }

    // The properties of a propstat answered with a 2xx status.
    void Merge(DavResource& response) {
        const auto take = [](std::string& into, std::string& from) {
            // An empty value leaves what an earlier propstat gave, so several 2xx propstats of one
            // response add up.
            if (!from.empty()) {
                into = std::move(from);
            }
        };
        take(response.DisplayName, found_.DisplayName);
        take(response.CalendarColor, found_.CalendarColor);
        take(response.ETag, found_.ETag);
        take(response.CTag, found_.CTag);
        take(response.SyncToken, found_.SyncToken);
        take(response.CalendarData, found_.CalendarData);
        take(response.CurrentUserPrincipal, found_.CurrentUserPrincipal);
        take(response.CalendarHomeSet, found_.CalendarHomeSet);
        response.IsCollection = response.IsCollection || found_.IsCollection;
        response.IsCalendar = response.IsCalendar || found_.IsCalendar;
        if (found_.HasComponentSet) {
            response.HasComponentSet = true;
            response.Components = std::move(found_.Components);
        }
    }

    std::unique_ptr<xmlTextReader, ReaderFree> reader_;
    std::vector<Open> open_;
    DavMultistatus result_;
    DavResource found_; // the properties of the propstat being read
    int propstatStatus_ = 0;
    bool sawMultistatus_ = false;
    std::vector<std::string> conditions_;
    std::string error_;
};

} // namespace

bool DavResource::HoldsEvents() const {
    // A resource that states no component set is taken to hold events. Case does not matter, so
    // "vevent" counts; the length test keeps std::equal from reading past the literal and a mere
    // beginning such as "VE" from matching.
    return !HasComponentSet || std::any_of(Components.begin(), Components.end(), [](const std::string& comp) {
        return comp.size() == 6 && std::equal(comp.begin(), comp.end(), "VEVENT", [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) == b;
               });
    });
}

DavMultistatus ReadDavMultistatus(std::string_view text) {
    return AnswerReader(text).Multistatus();
}

std::vector<std::string> ReadDavErrorConditions(std::string_view text) {
    try {
        return AnswerReader(text).Conditions();
    } catch (const DavError&) {
        // A refused request may carry an HTML page or nothing; that names no condition and is no
        // failure of its own.
        return {};
    }
}

int DavStatusCode(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (!line.starts_with("HTTP/") || space == std::string_view::npos) {
        return 0;
    }
    // "HTTP/1.1 207 Multi-Status" has its first space at 8, so code is "207". A code shorter than
    // three characters or with a letter in it gives 0, as does a line that does not start with
    // "HTTP/".
    const std::string_view code = line.substr(space + 1, 3);
    int value = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
    return error == std::errc() && end == code.data() + code.size() && code.size() == 3 ? value : 0;
}

} // namespace pellmara
