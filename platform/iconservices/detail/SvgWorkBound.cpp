#include "platform/iconservices/detail/SvgWorkBound.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zrkeel::platform::iconservices {
namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// References nested deeper than this are refused rather than followed.
constexpr int kMaximumDepth = 256;
// librsvg 2.54 aborts the process on a convolution kernel of more values than this.
constexpr double kMaximumKernelValues = 400;

// Whether an element or attribute has the name (whatever its namespace).
template <typename Node>
bool named(const Node* node, const char* name) {
  return node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string attributeValue(const xmlAttr* attribute) {
  xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The ids of every url(#id) in a text (attribute values, style attributes, style sheets).
std::vector<std::string> urlReferences(const std::string& text) {
  std::vector<std::string> ids;
  for (std::size_t at = text.find("url("); at != std::string::npos; at = text.find("url(", at + 4)) {
    std::size_t begin = at + 4;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\'' || text[begin] == '"')) ++begin;
    if (begin >= text.size() || text[begin] != '#') continue;
    std::size_t end = ++begin;
    while (end < text.size() && !std::strchr(" '\")", text[end])) ++end;
    ids.push_back(text.substr(begin, end - begin));
  }
  return ids;
}

// How many plain elements one instance of the element costs, measured with librsvg
// drawing a 128-pixel icon: a filter primitive works on whole surfaces (turbulence once
// per octave), a mask draws one, text is laid out through Pango, an image is decoded.
double elementWeight(const xmlNode* element) {
  if (element->parent && element->parent->type == XML_ELEMENT_NODE && named(element->parent, "filter")) {
    double weight = 256;
    if (named(element, "feTurbulence")) {
      for (const xmlAttr* a = element->properties; a; a = a->next) {
        if (named(a, "numOctaves")) weight *= std::max(1.0, std::atof(attributeValue(a).c_str()));
      }
    }
    return std::isfinite(weight) ? weight : kUnbounded;
  }
  if (named(element, "image")) return 256;
  if (named(element, "text") || named(element, "tspan") || named(element, "textPath")) return 32;
  if (named(element, "mask")) return 16;
  if (named(element, "clipPath") || named(element, "pattern")) return 4;
  return 1;
}

// Text is laid out in a time that grows faster than its length.
double textWeight(std::size_t characters) {
  const double n = static_cast<double>(characters);
  return n / 8 + n * n / 400;
}

// Numbers in a text: in a path's d, a polyline's points, a kernel's values.
double numbersIn(const std::string& text) {
  double numbers = 0;
  bool inNumber = false;
  for (char c : text) {
    const bool digit = c >= '0' && c <= '9';
    if (digit && !inNumber) ++numbers;
    inNumber = digit || c == '.' || c == 'e' || c == 'E';
  }
  return numbers;
}

// Whether librsvg can take the element at all.
bool renderable(const xmlNode* element) {
  if (!named(element, "feConvolveMatrix")) return true;
  for (const xmlAttr* a = element->properties; a; a = a->next) {
    const std::string value = attributeValue(a);
    double values = 0;
    if (named(a, "kernelMatrix")) {
      values = numbersIn(value);
    } else if (named(a, "order")) {
      double x = 0, y = 0;
      const int read = std::sscanf(value.c_str(), "%lf%*[ ,\t\n\r]%lf", &x, &y);
      values = read == 2 ? x * y : x * x;
    }
    if (!(values <= kMaximumKernelValues)) return false;
  }
  return true;
}

// Numbers in a path's d or a polyline's points: at least as many as its vertices.
double geometryNumbers(const xmlNode* node) {
  double numbers = 0;
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (!named(a, "d") && !named(a, "points")) continue;
    numbers += numbersIn(attributeValue(a));
  }
  return std::max(numbers, 1.0);
}

class InstanceCounter {
 public:
  explicit InstanceCounter(xmlDoc* doc) : doc_(doc) {}

  std::optional<double> count() {
    xmlNode* root = xmlDocGetRootElement(doc_);
    if (!root || !collect(root->parent ? root->parent->children : root, 0)) return std::nullopt;
    double total = 0;
    // Style sheets may point any element at a pattern, mask, marker or filter, whose
    // own elements the same rules may reach again: without matching selectors there is
    // no telling how often they draw, so only gradients are taken from style sheets.
    for (const std::string& id : styleReferences_) {
      auto it = ids_.find(id);
      if (it == ids_.end()) continue;
      if (!named(it->second, "linearGradient") && !named(it->second, "radialGradient")) return kUnbounded;
    }
    for (xmlNode* node = root; node; node = node->next) {
      const std::optional<double> cost = nodeCost(node, 0);
      if (!cost) return std::nullopt;
      total += *cost;
    }
    return total;
  }

 private:
  enum class State { visiting, done };

  // Records the ids and style sheets of the nodes and everything under them.
  bool collect(xmlNode* node, int depth) {
    if (depth > kMaximumDepth) return false;
    for (; node; node = node->next) {
      if (node->type == XML_ENTITY_REF_NODE) {
        xmlEntity* entity = xmlGetDocEntity(doc_, node->name);
        if (!entity) continue;
        if (!entity->children && entity->content && std::strchr(reinterpret_cast<const char*>(entity->content), '<')) {
          return false;  // markup the parser did not read: no telling what it holds
        }
        if (entity->children && collectedEntities_.emplace(entity, true).second &&
            !collect(entity->children, depth + 1)) {
          return false;
        }
        continue;
      }
      if (node->type != XML_ELEMENT_NODE) continue;
      for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (named(a, "id")) ids_.emplace(attributeValue(a), node);
      }
      if (named(node, "style")) {
        xmlChar* sheet = xmlNodeGetContent(node);
        if (sheet) {
          for (std::string& id : urlReferences(reinterpret_cast<const char*>(sheet))) styleReferences_.push_back(std::move(id));
        }
        xmlFree(sheet);
      }
      if (!collect(node->children, depth + 1)) return false;
    }
    return true;
  }

  std::optional<double> listCost(xmlNode* node, int depth) {
    double total = 0;
    for (; node; node = node->next) {
      const std::optional<double> cost = nodeCost(node, depth);
      if (!cost) return std::nullopt;
      total += *cost;
      if (total > kMaximumSvgInstances) return total;  // over already: no need for the rest
    }
    return total;
  }

  std::optional<double> referenceCost(const std::string& id, int depth) {
    auto it = ids_.find(id);
    return it == ids_.end() ? std::optional<double>(0) : nodeCost(it->second, depth + 1);
  }

  std::optional<double> nodeCost(xmlNode* node, int depth) {
    if (depth > kMaximumDepth) return kUnbounded;
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        return node->content ? textWeight(std::strlen(reinterpret_cast<const char*>(node->content))) : 0.0;
      case XML_ENTITY_REF_NODE: {
        xmlEntity* entity = xmlGetDocEntity(doc_, node->name);
        if (!entity) return 0.0;
        if (!entity->children) return textWeight(static_cast<std::size_t>(std::max(entity->length, 0)));
        return memoised(entity, [&] { return listCost(entity->children, depth + 1); });
      }
      case XML_ELEMENT_NODE:
        return memoised(node, [&] { return elementCost(node, depth); });
      default:
        return 0.0;
    }
  }

  std::optional<double> elementCost(xmlNode* node, int depth) {
    if (!renderable(node)) return kUnbounded;
    double total = elementWeight(node);
    for (const xmlAttr* a = node->properties; a; a = a->next) {
      const std::string value = attributeValue(a);
      if (named(a, "href") && value.size() > 1 && value[0] == '#') {
        const std::optional<double> cost = referenceCost(value.substr(1), depth);
        if (!cost) return std::nullopt;
        total += *cost;
      }
      for (const std::string& id : urlReferences(value)) {
        const std::optional<double> cost = referenceCost(id, depth);
        if (!cost) return std::nullopt;
        auto target = ids_.find(id);
        const bool marker = target != ids_.end() && named(target->second, "marker");
        total += *cost * (marker ? geometryNumbers(node) : 1);
      }
      if (total > kMaximumSvgInstances) return total;
    }
    const std::optional<double> children = listCost(node->children, depth + 1);
    if (!children) return std::nullopt;
    return total + *children;
  }

  template <typename Compute>
  std::optional<double> memoised(const void* key, Compute compute) {
    auto [it, fresh] = states_.try_emplace(key, State::visiting, 0.0);
    if (!fresh) {
      if (it->second.first == State::visiting) return std::nullopt;  // a loop of references
      return it->second.second;
    }
    const std::optional<double> cost = compute();
    if (!cost) return std::nullopt;
    states_[key] = {State::done, *cost};
    return cost;
  }

  xmlDoc* doc_;
  std::unordered_map<std::string, xmlNode*> ids_;
  std::vector<std::string> styleReferences_;
  std::unordered_map<const void*, bool> collectedEntities_;
  std::unordered_map<const void*, std::pair<State, double>> states_;
};

// Whether the document declares entities that live in other files, which the count
// cannot see (and which no icon needs).
bool declaresExternalEntities(xmlDoc* doc) {
  for (xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
    if (!dtd) continue;
    for (xmlNode* node = dtd->children; node; node = node->next) {
      if (node->type != XML_ENTITY_DECL) continue;
      const auto* entity = reinterpret_cast<const xmlEntity*>(node);
      if (entity->etype != XML_INTERNAL_GENERAL_ENTITY && entity->etype != XML_INTERNAL_PREDEFINED_ENTITY) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<double> svgElementInstances(std::string_view document) {
  if (document.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  // Read as the renderer reads it (no network, entities kept as references to their
  // declared text, which the count follows), without a word on standard error.
  xmlDoc* doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "icon.svg", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return std::nullopt;
  std::optional<double> instances;
  if (!declaresExternalEntities(doc)) instances = InstanceCounter(doc).count();
  xmlFreeDoc(doc);
  return instances;
}

bool svgWithinWorkBound(std::string_view document) {
  if (document.size() > kMaximumSvgBytes) return false;
  const std::optional<double> instances = svgElementInstances(document);
  return instances && *instances <= kMaximumSvgInstances;
}

}  // namespace zrkeel::platform::iconservices
