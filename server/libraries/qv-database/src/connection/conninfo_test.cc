#include "connection/conninfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <optional>

namespace connection {
namespace {

TEST(ParseConninfo, KeyValueAndUriGiveTheSameSettings) {
  auto key_value = parse_conninfo("host=127.0.0.1 port=5433 user=u password='p w' dbname=d");
  auto uri = parse_conninfo("postgresql://u:p%20w@127.0.0.1:5433/d");
  ASSERT_TRUE(key_value) << key_value.error().message;
  ASSERT_TRUE(uri) << uri.error().message;
  for (const char* keyword : {"host", "port", "user", "password", "dbname"}) {
    SCOPED_TRACE(keyword);
    ASSERT_NE(find_setting(*key_value, keyword), nullptr);
    ASSERT_NE(find_setting(*uri, keyword), nullptr);
    EXPECT_EQ(*find_setting(*key_value, keyword), *find_setting(*uri, keyword));
  }
  EXPECT_EQ(*find_setting(*key_value, "password"), "p w");
  EXPECT_EQ(find_setting(*key_value, "sslmode"), nullptr);
}

TEST(ParseConninfo, MalformedStringsAreConnectErrors) {
  for (const char* conninfo : {"host", "nosuchkeyword=1", "host='unterminated", "postgresql://[::1"}) {
    SCOPED_TRACE(conninfo);
    auto settings = parse_conninfo(conninfo);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().kind, ErrorKind::Connect);
    EXPECT_FALSE(settings.error().message.empty());
    EXPECT_NE(settings.error().message.back(), '\n');
  }
}

// libpq's own messages quote the token or value they stopped at; a password
// typed in the wrong place would be in them.
TEST(ParseConninfo, NoTextOfAStringThatDoesNotParseIsInItsError) {
  const std::string secret = "s3cr3t";
  const struct {
    std::string conninfo;
    std::string message;
  } cases[] = {
      {"host=db password=my " + secret, std::string(kMalformedConninfo)},
      {"host=db " + secret + "=x", std::string(kMalformedConninfo)},
      {"host=db password='" + secret, std::string(kMalformedConninfo)},
      {"postgresql://u:" + secret + "%ZZ@db/d", std::string(kMalformedUri)},
      {"postgresql://u:" + secret + "@db/d?" + secret + "=1", std::string(kMalformedUri)},
      {"postgres://u@[" + secret, std::string(kMalformedUri)},
      // An unescaped '/' in the password makes the rest of it the port.
      {"postgresql://u:" + secret + "/x@db/d", refused_value_message("port")},
      // An unescaped '@' in the password makes the rest of it the host.
      {"postgresql://u:pw@" + secret + "@db/d", refused_value_message("host")},
      {"host=db port=" + secret, refused_value_message("port")},
      {"host=db sslmode=" + secret, refused_value_message("sslmode")},
      {"hostaddr=" + secret, refused_value_message("hostaddr")},
      {"host=db keepalives_idle=" + secret, refused_value_message("keepalives_idle")},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.conninfo);
    auto settings = parse_conninfo(test_case.conninfo);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().kind, ErrorKind::Connect);
    EXPECT_EQ(settings.error().message, test_case.message);
    EXPECT_EQ(describe(settings.error()).find("s3c"), std::string::npos);
  }
}

TEST(RenderConninfo, QuotesEveryValueAndReadsBack) {
  Settings settings{{"host", "localhost"}, {"password", R"(it's a \ test)"}, {"options", "-csearch_path=a b"}};
  std::string text = render_conninfo(settings);
  EXPECT_EQ(text, R"(host='localhost' password='it\'s a \\ test' options='-csearch_path=a b')");
  auto parsed = parse_conninfo(text);
  ASSERT_TRUE(parsed) << parsed.error().message;
  std::sort(parsed->begin(), parsed->end());
  std::sort(settings.begin(), settings.end());
  EXPECT_EQ(*parsed, settings);
}

TEST(SetSetting, ReplacesInPlaceOrAppends) {
  Settings settings{{"host", "a"}, {"dbname", "x"}};
  set_setting(settings, "dbname", "y");
  set_setting(settings, "user", "u");
  EXPECT_EQ(settings, (Settings{{"host", "a"}, {"dbname", "y"}, {"user", "u"}}));
}

// Clears the two libpq variables the rule reads, restoring them afterwards.
class DefaultRootCertificate : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
  }

 private:
  static constexpr const char* kVariables[] = {"PGSSLMODE", "PGSSLROOTCERT"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DefaultRootCertificate, AppliesOnlyToVerificationWithoutARootCertificate) {
  struct {
    Settings settings;
    const char* environment_mode;
    const char* environment_root;
    std::optional<std::string> root;
  } cases[] = {
      {{{"sslmode", "verify-full"}}, nullptr, nullptr, kSystemCertificates},
      {{{"sslmode", "verify-ca"}}, nullptr, nullptr, kSystemCertificates},
      {{}, "verify-full", nullptr, kSystemCertificates},
      {{{"sslmode", "verify-full"}, {"sslrootcert", "/ca.crt"}}, nullptr, nullptr, "/ca.crt"},
      {{{"sslmode", "verify-full"}}, nullptr, "/env-ca.crt", std::nullopt},
      {{{"sslmode", "require"}}, "verify-full", nullptr, std::nullopt},
      {{{"sslmode", "prefer"}}, nullptr, nullptr, std::nullopt},
      {{}, nullptr, nullptr, std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(render_conninfo(c.settings) + " PGSSLMODE=" + (c.environment_mode ? c.environment_mode : "") +
                 " PGSSLROOTCERT=" + (c.environment_root ? c.environment_root : ""));
    if (c.environment_mode) setenv("PGSSLMODE", c.environment_mode, 1);
    else unsetenv("PGSSLMODE");
    if (c.environment_root) setenv("PGSSLROOTCERT", c.environment_root, 1);
    else unsetenv("PGSSLROOTCERT");
    default_root_certificate(c.settings);
    const std::string* root = find_setting(c.settings, "sslrootcert");
    EXPECT_EQ(root ? std::optional<std::string>(*root) : std::nullopt, c.root);
  }
}

}  // namespace
}  // namespace connection
