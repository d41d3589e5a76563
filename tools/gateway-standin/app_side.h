// The application's side of the stand-in: its state and the answer to each of its routes, as
// plain values (no sockets), so the server only frames what this decides.
// Thread-safety: none of its own; the stand-in calls it under its one lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "tools/gateway-standin/standin.h"

namespace pelk::standin {

struct AppReply {
  int status = 200;
  std::string body = "{}";
};

struct AppRequest {
  std::string method;
  std::vector<std::string> ids;  // the "{id}" and "{identity}" segments of the path, in order
  std::string body;
  std::multimap<std::string, std::string> query;
};

class AppSide {
 public:
  // Who a request speaks for: the person, and the session and its device when the token is a
  // device session's. The device is the session's device id, never the token.
  struct Caller {
    std::string identity;
    std::optional<std::string> session;
    std::optional<std::string> device;
  };

  // The caller named by an "Authorization" header, or the 401 to answer.
  std::variant<Caller, AppReply> caller(const std::string& authorization) const;
  // The refusal a person gets on the daemon's routes of a drive they may not open: no level on it
  // (not added to a drive that only people added open, no grant, a guest left out) or suspended
  // in its organisation. Nothing for a drive the app side does not know, whose people it has not
  // been told.
  std::optional<AppReply> refused_on_drive(const std::string& drive, const std::string& identity) const;
  AppReply handle(const std::string& route, const Caller& who, const AppRequest& req);

  // Arranging (see standin.h).
  std::optional<SignInConfig> config = SignInConfig{};
  bool enrolment_claims_approval = false;
  void add_person(Person p);
  MintedCode mint_code(const std::string& identity, const std::string& challenge, const std::string& state);
  std::string sign_in_token(const std::string& identity);
  void end_token(const std::string& token, const std::string& reason);
  void add_org(const std::string& id, const std::string& name);
  void add_member(const std::string& org, const std::string& identity, const std::string& role);
  std::string add_device(AppDevice d);
  std::optional<AppDevice> device(const std::string& id) const;
  std::vector<AppDevice> devices() const {
    std::vector<AppDevice> out;
    for (const std::string& id : device_order_) out.push_back(devices_.at(id));
    return out;
  }
  std::optional<Person> person(const std::string& identity) const {
    auto it = people_.find(identity);
    if (it == people_.end()) return std::nullopt;
    return it->second;
  }
  void approve(const std::string& device, const std::string& org);
  void decline(const std::string& device, const std::string& org);
  std::string open_session(const std::string& device, const std::string& org);
  std::vector<AppSession> sessions_of(const std::string& device) const;
  void add_drive(const std::string& org, const std::string& drive, const std::string& name,
                 const std::string& who_can_open, int layout);
  void add_stanza(const std::string& drive, const std::string& recipient, const std::string& stanza);
  std::optional<std::string> stanza(const std::string& drive, const std::string& recipient) const;
  void set_guest_mac_limit(const std::string& org, int64_t limit);
  std::string grant(const std::string& drive, const std::string& identity, const std::string& level,
                    std::optional<std::string> expires_at, const std::string& by);

 private:
  struct Code {
    std::string identity, challenge;
    bool spent = false;
  };
  struct Token {
    std::string identity;
    std::optional<std::string> session;
    std::optional<std::string> ended;  // why it no longer works
  };
  struct Member {
    std::string role;
    bool suspended = false;
    std::optional<std::string> suspended_at;
    bool can_make_links = false;
    std::string joined_at;
  };
  struct Org {
    std::string name;
    std::map<std::string, Member> members;  // by identity
    std::set<std::string> invited;          // emails
    int64_t guest_mac_limit = 2;
  };
  struct Grant {
    std::string id, level, by, at;
    std::optional<std::string> expires_at;
  };
  struct Drive {
    std::string org, name, who_can_open;
    int layout = 2;
    std::map<std::string, std::string> stanzas;  // by recipient
    std::map<std::string, Grant> grants;         // by identity
  };

  std::map<std::string, Person> people_;
  std::map<std::string, Code> codes_;
  std::map<std::string, Token> tokens_;
  std::map<std::string, Org> orgs_;
  std::vector<std::string> org_order_;
  std::map<std::string, AppDevice> devices_;
  std::vector<std::string> device_order_;
  std::map<std::string, AppSession> sessions_;        // by id
  std::map<std::string, std::string> challenges_;     // challenge -> device
  std::set<std::string> spent_challenges_;
  std::map<std::string, Drive> drives_;
  std::map<std::pair<std::string, std::string>, std::string> decided_by_;  // (device, org) -> name


  std::string role_in(const std::string& org, const std::string& identity) const;
  bool runs(const std::string& org, const std::string& identity) const;  // owner or admin
  void end_sessions(const std::string& device, const std::optional<std::string>& org, const std::string& why,
                    int* ended);
  std::string device_json(const AppDevice& d) const;
  std::string drive_page(const std::string& drive_id, const std::string& identity) const;
  std::string drive_row(const Drive& drive, const std::string& identity) const;
  std::string org_page(const std::string& org_id, const std::string& identity) const;

  AppReply auth_config() const;
  AppReply exchange(const AppRequest& req);
  AppReply me(const Caller& who) const;
  AppReply list_devices(const Caller& who) const;
  AppReply enrol(const Caller& who, const AppRequest& req);
  AppReply challenge(const Caller& who, const AppRequest& req);
  AppReply open(const Caller& who, const AppRequest& req);
  AppReply standing(const Caller& who, const AppRequest& req) const;
  AppReply withdraw(const Caller& who, const AppRequest& req);
  AppReply approve_call(const Caller& who, const AppRequest& req, bool approving);
  AppReply end_device(const Caller& who, const AppRequest& req, bool revoke);
  AppReply rename(const Caller& who, const AppRequest& req);
  AppReply orgs(const Caller& who, const AppRequest& req);
  AppReply pending(const Caller& who, const AppRequest& req) const;
  AppReply invite(const Caller& who, const AppRequest& req);
  AppReply org_drives(const Caller& who, const AppRequest& req);
  AppReply drive_key(const Caller& who, const AppRequest& req);
  AppReply rename_drive(const Caller& who, const AppRequest& req);
  AppReply guest_limit(const Caller& who, const AppRequest& req);
  AppReply drive_people(const Caller& who, const AppRequest& req);
  AppReply drive_person(const Caller& who, const AppRequest& req);
  AppReply who_can_open(const Caller& who, const AppRequest& req);
  AppReply org_people(const Caller& who, const AppRequest& req) const;
  AppReply org_person(const Caller& who, const AppRequest& req);
  AppReply suspend(const Caller& who, const AppRequest& req, bool suspending);
  AppReply remove_member(const Caller& who, const AppRequest& req);
};

}  // namespace pelk::standin
