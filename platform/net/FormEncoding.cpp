/*
 * Builds request bodies from name and value pairs, as one percent-escaped string or as parts
 * between boundary lines. Fields keep their order and duplicates, and files follow the fields.
 */
#include "net/FormEncoding.h"

#include "net/HttpRequest.h"

namespace FormEncoding {

std::string escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // At worst each byte becomes three characters, so the string never has to grow.
  out.reserve(text.size() * 3);
  // Unsigned, so a byte such as 0xE4 stays 228; a negative one would index before the hex table.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High four bits first: a space, 0x20, becomes %20.
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string urlEncoded(const HttpHeaders& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += escape(name);
    out.push_back('=');
    out += escape(value);
  }
  return out;
}

// Quotes a name for a Content-Disposition parameter; quotes and line breaks
// cannot end the parameter early.
static std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out.push_back(c);
  }
  return out + "\"";
}

// Values and file bytes go in unescaped, so the boundary must occur in none of them.
Data multipart(const HttpHeaders& fields, const std::vector<HttpFilePart>& files, const std::string& boundary) {
  Data out;
  auto append = [&out](const std::string& text) { out.insert(out.end(), text.begin(), text.end()); };
  for (const auto& [name, value] : fields) {
    append("--" + boundary + "\r\n");
    append("Content-Disposition: form-data; name=" + quoted(name) + "\r\n\r\n");
    append(value);
    append("\r\n");
  }
  for (const auto& file : files) {
    append("--" + boundary + "\r\n");
    append("Content-Disposition: form-data; name=" + quoted(file.fieldName) + "; filename=" + quoted(file.fileName) +
           "\r\n");
    append("Content-Type: " + (file.contentType.empty() ? std::string("application/octet-stream") : file.contentType) +
           "\r\n\r\n");
    out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    append("\r\n");
  }
  // The trailing dashes end the body; without fields and files this line is all of it.
  append("--" + boundary + "--\r\n");
  return out;
}

}  // namespace FormEncoding
