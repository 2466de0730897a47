// Addresses and the text a standard URL serialiser writes for them (none when
// the standard refuses the text). Shared by the table test and the comparison
// with node's URL class.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace url_cases {

struct Case {
  std::string_view input;
  std::optional<std::string> expected;
  // False where node 20's URL class predates a rule of the standard or uses
  // other IDNA rules, or where this program refuses on purpose.
  bool node_agrees = true;
};

using namespace std::string_view_literals;

inline const Case kCases[] = {
    // International names and text, as address bars show them.
    {"https://de.wikipedia.org/wiki/K\u00f6ln", "https://de.wikipedia.org/wiki/K%C3%B6ln"},
    {"https://m\u00fcnchen.de/", "https://xn--mnchen-3ya.de/"},
    {"https://M\u00dcNCHEN.de/a b?x y#z w", "https://xn--mnchen-3ya.de/a%20b?x%20y#z%20w"},
    {"https://stra\u00dfe.de/", "https://xn--strae-oqa.de/"},  // not folded to "ss"
    {"https://xn--mnchen-3ya.de/", "https://xn--mnchen-3ya.de/"},
    {"https://XN--MNCHEN-3YA.de/", "https://xn--mnchen-3ya.de/"},
    {"https://m\u00fcnchen\u3002de/", "https://xn--mnchen-3ya.de/"},  // an ideographic full stop
    {"https://xn--a.example/", std::nullopt},                         // punycode that decodes to no name
    // Hyphens and ASCII punctuation in international labels, which DNS
    // registries refuse but URLs carry.
    {"http://-\u00f6.com/", "http://xn----1ga.com/"},
    {"http://ab--\u00f6.com/", "http://xn--ab---8qa.com/"},
    {"http://xn--ab---8qa.com/", "http://xn--ab---8qa.com/"},
    {"http://m+\u00fcnchen.de/", "http://xn--m+nchen-o2a.de/"},
    {"http://0-\uff10\u00f6/", "http://xn--0-0-una/"},  // a full-width digit maps to "0"
    {"http://\u00ad-a/", "http://-a/"},                 // the soft hyphen is dropped
    // Next to a right-to-left label, an ASCII label begins with a letter and
    // ends with a letter or digit.
    {"http://\u0627.b1/", "http://xn--mgb.b1/"},
    {"http://\u0627.b-/", std::nullopt, false},
    // A limit of libidn2: symbols such as emoji, which browsers take.
    {"http://xn--ls8h/", std::nullopt, false},
    // Each part has its own set of characters to encode; escapes stay.
    {"https://example.com/{x}\"<>`|", "https://example.com/%7Bx%7D%22%3C%3E%60|"},
    {"https://example.com/a^b", "https://example.com/a%5Eb", false},
    {"https://example.com/?q=\"a\"<b>'c'`{}", "https://example.com/?q=%22a%22%3Cb%3E%27c%27`{}"},
    {"ssh://h/?q='c'", "ssh://h/?q='c'"},
    {"https://example.com/#f \"<>`{}'", "https://example.com/#f%20%22%3C%3E%60{}'"},
    {"https://example.com/%7e%zz", "https://example.com/%7e%zz"},
    {"http://a/\xff", "http://a/%EF%BF%BD"},  // ill-formed UTF-8 reads as U+FFFD
    // Bare "?" and "#" are kept.
    {"https://example.com/#", "https://example.com/#"},
    {"https://example.com/?", "https://example.com/?"},
    // Backslashes and missing or extra slashes in special URLs.
    {"https://example.com\\path\\x?a\\b", "https://example.com/path/x?a\\b"},
    {"https:example.com/x", "https://example.com/x"},
    {"https:///example.com/x", "https://example.com/x"},
    // Scheme and host lower-cased, default ports, dot segments, credentials.
    {"HTTPS://User:Pw@EXAMPLE.COM:443/a/../b/./c", "https://example.com/b/c"},
    {"http://a@b@c/", "http://c/"},
    {"http://user@/", std::nullopt},
    {"http://example.com:80", "http://example.com/"},
    {"http://example.com:0080/", "http://example.com/"},
    {"https://example.com:8443/x", "https://example.com:8443/x"},
    {"ws://Example.com:80/", "ws://example.com/"},
    {"ws://a:00/", "ws://a:0/"},
    {"ftp://EXAMPLE.com:21/f", "ftp://example.com/f"},
    {"http://a:/", "http://a/"},
    {"http://a:65535/", "http://a:65535/"},
    {"http://a:65536/", std::nullopt},
    {"http://a:8b/", std::nullopt},
    {"https://ex_ample.com/", "https://ex_ample.com/"},
    {"http://a/%2e%2E/b/%2e/c/..", "http://a/b/"},
    {"http://a/b/.%2E?x", "http://a/?x"},
    // Surrounding spaces and controls go; tabs and line breaks go anywhere.
    {"  https://example.com/ \n", "https://example.com/"},
    {"https://exam\tple.com/a\nb", "https://example.com/ab"},
    // A special host is percent-decoded once and then checked as a domain.
    {"http://a%2541/", std::nullopt},
    {"http://ex%41mple.com/", "http://example.com/"},
    {"http://m%C3%BCnchen.de/", "http://xn--mnchen-3ya.de/"},
    {"http://%C3/", std::nullopt},  // decodes to ill-formed UTF-8
    {"http://a%20b/", std::nullopt},
    {"http://a%00b/", std::nullopt},
    {"http://a%2Fb/", std::nullopt},
    {"ws:%%444", std::nullopt},
    {"https://exa mple.com/", std::nullopt},
    {"http://a<b/", std::nullopt},
    {"http://a..b./", "http://a..b./"},
    // IPv4 addresses in their number forms, read after decoding.
    {"https://%31/", "https://0.0.0.1/"},
    {"http://0x7f.1/", "http://127.0.0.1/"},
    {"http://0300.0250.1.1/", "http://192.168.1.1/"},
    {"http://3232235777/", "http://192.168.1.1/"},
    {"http://192.168.257/", "http://192.168.1.1/"},
    {"http://1.2.3.4./", "http://1.2.3.4/"},
    {"http://0x/", "http://0.0.0.0/"},
    {"http://256.1.1.1/", std::nullopt},
    {"http://1.2.3.256/", std::nullopt},
    {"http://4294967296/", std::nullopt},
    {"http://1.2.3.09/", std::nullopt},
    {"http://a.09/", std::nullopt},
    {"http://1.2.3.4.5/", std::nullopt},
    {"http://1..2/", std::nullopt},
    {"http://09.example/", "http://09.example/"},
    // IPv6 addresses, written in their shortest form.
    {"https://[::1]:8080/x", "https://[::1]:8080/x"},
    {"http://[::FFFF:129.144.52.38]:80/", "http://[::ffff:8190:3426]/"},
    {"http://[0:0:0:0:0:0:13.1.68.3]/", "http://[::d01:4403]/"},
    {"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/"},
    {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
    {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
    {"http://[1::2::3]/", std::nullopt},
    {"http://[::1.2.3.04]/", std::nullopt},
    {"http://[::1/", std::nullopt},
    {"http://[::1]x/", std::nullopt},
    // Other schemes: the host is opaque and keeps its case and escapes; no
    // IPv4 forms, no IDNA, only the forbidden host characters refused.
    {"a://2%36", "a://2%36"},
    {"a://Ex%41mple/", "a://Ex%41mple/"},
    {"a://%zz/", "a://%zz/"},
    {"a://h\u00f6st/", "a://h%C3%B6st/"},
    {"a://1.2.3.0x4/", "a://1.2.3.0x4/"},
    {"a://a b/", std::nullopt},
    {"a://a^b/", std::nullopt},
    {"a://[::1]/", "a://[::1]/"},
    {"a://h:0/", "a://h:0/"},
    {"a://", "a://"},
    {"a:///x", "a:///x"},
    {"a://user@/", std::nullopt},
    {"ssh://Git@GitHub.com/a b", "ssh://GitHub.com/a%20b"},
    {"ssh://git@host:22/\u00f6", "ssh://host:22/%C3%B6"},
    // Paths without a host, opaque paths.
    {"a:/x/..//y", "a:/.//y"},
    {"web+demo:/.//not-a-host/", "web+demo:/.//not-a-host/"},
    {"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
    {"a:b c", "a:b c"},
    {"a:b ?x", "a:b%20?x", false},
    {"a:\u00e9\\", "a:%C3%A9\\"},
    {"a:", "a:"},
    // file: URLs.
    {"file:hh", "file:///hh"},
    {"file:", "file:///"},
    {"file:///C:/x", "file:///C:/x"},
    {"file://localhost/etc", "file:///etc"},
    {"file://LOCALHOST/etc", "file:///etc"},
    {"file://host/x", "file://host/x"},
    {"file://h%41/", "file://ha/"},
    {"file://1.2.3/", "file://1.2.0.3/"},
    {"file:///C|/x/../..", "file:///C:/"},
    {"file:C:\\a\\..\\b", "file:///C:/b"},
    {"file://C:/x", "file:///C:/x"},
    {"file://host/C|/x", "file://host/C:/x"},
    {"file:///C:a/../.", "file:///", false},
    {"file://a b/", std::nullopt},
    // Not absolute, no host where one is needed, a NUL anywhere.
    {"example.com/x", std::nullopt},
    {"1http://a/", std::nullopt},
    {"https://", std::nullopt},
    {"http:///", std::nullopt},
    {"", std::nullopt},
    {"s://%31\0#"sv, std::nullopt, false},
    {"http://a/\0"sv, std::nullopt, false},
};

}  // namespace url_cases
