#pragma once
// One request of the Dravo open API: the text parameters go into the URL
// (for POST too), a POST carries a multipart body, the exchange runs on a
// URL connection on the main run loop, and the reply, parsed as JSON, goes to
// the delegate. Neither the HTTP status nor an "error_code" in the reply is
// examined: the receiver tests the parsed reply itself. A failed exchange,
// a body that is not JSON, an error reply of the open API and any other
// status outside 2xx are logged once, under the request's name
// (RequestFailureLog), without the parameters (the token travels there).
//
// Requests live in shared_ptr; whoever starts one keeps it until it ends
// (the client keeps open-API requests in its set). The delegate and the
// client are held weakly.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Types.h"
#include "net/NSURLConnection.h"
#include "shell/KoluDravoError.h"
#include "shell/KoluDravoParams.h"

class KoluDravo;
class KoluDravoRequest;

// Every method is optional.
class KoluDravoRequestDelegate {
 public:
  virtual ~KoluDravoRequestDelegate() = default;
  virtual void requestDidReceiveResponse(const std::shared_ptr<KoluDravoRequest>& request,
                                         const NSHTTPURLResponse& response) {
    (void)request;
    (void)response;
  }
  // The whole body, before parsing.
  virtual void requestDidReceiveRawData(const std::shared_ptr<KoluDravoRequest>& request, const Data& data) {
    (void)request;
    (void)data;
  }
  // The exchange failed or the body was not JSON. `request` is null when the
  // client refused to start a request for want of a valid login (21315).
  virtual void requestDidFailWithError(const std::shared_ptr<KoluDravoRequest>& request, const KoluDravoError& error) {
    (void)request;
    (void)error;
  }
  // The parsed reply, the receiver's to keep: it is parsed once, here, and
  // handed over (moved), so a list builds its records without parsing the
  // raw data again.
  virtual void requestDidFinishLoadingWithResult(const std::shared_ptr<KoluDravoRequest>& request, Json result) {
    (void)request;
    (void)result;
  }
};

class KoluDravoRequest : public NSURLConnectionDelegate, public std::enable_shared_from_this<KoluDravoRequest> {
 public:
  // The fixed multipart boundary.
  static constexpr char kBoundary[] = "635kuoujlxjpatrhnern53xcjgig822i50lppqctjtew9lp";
  static constexpr double kTimeoutSeconds = 180.0;

  // A new request, not yet connected.
  static std::shared_ptr<KoluDravoRequest> requestWithURL(const std::string& url, const std::string& httpMethod,
                                                          KoluDravoParams params,
                                                          std::weak_ptr<KoluDravoRequestDelegate> delegate);
  // The same, with "access_token" set in the parameters.
  static std::shared_ptr<KoluDravoRequest> requestWithAccessToken(const std::string& accessToken,
                                                                  const std::string& url,
                                                                  const std::string& httpMethod,
                                                                  KoluDravoParams params,
                                                                  std::weak_ptr<KoluDravoRequestDelegate> delegate);
  ~KoluDravoRequest() override;

  // The base URL with "?" (or "&" when it already has a query) and the text
  // parameters as key=value joined by "&"; values are percent-escaped
  // (reserved set "!*'();:@&=+$,/?%#[]"), keys are not. File parts are left
  // out. With no text parameters the bare joint ends the URL.
  static std::string serializeURL(const std::string& baseURL, const KoluDravoParams& params,
                                  const std::string& httpMethod);
  // The decoded value of the first "name=" in the URL, provided it starts
  // the text or follows "?", "&" or "#"; nullopt otherwise.
  static std::optional<std::string> getParamValueFromUrl(const std::string& url, const std::string& paramName);
  // The multipart POST body; `hasRawData` tells whether file parts exist.
  static Data postBodyHasRawData(const KoluDravoParams& params, bool& hasRawData);

  const std::string& url() const { return url_; }
  // What the failure line calls the request ("Dravo request" unless set).
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& httpMethod() const { return httpMethod_; }
  const KoluDravoParams& params() const { return params_; }
  std::shared_ptr<KoluDravoRequestDelegate> delegate() const { return delegate_.lock(); }
  // A receiver that goes away clears this; the exchange then ends silently.
  void setDelegate(std::weak_ptr<KoluDravoRequestDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<KoluDravo> koludravo() const { return koludravo_.lock(); }
  void setKoludravo(std::weak_ptr<KoluDravo> client) { koludravo_ = std::move(client); }

  // Builds the platform request and starts the connection at once.
  void connect();
  // Stops the exchange; the delegate hears nothing more.
  void disconnect();
  bool isConnected() const { return connection_ != nullptr; }

  // NSURLConnectionDelegate
  void connectionDidReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) override;
  void connectionDidReceiveData(NSURLConnection& connection, const Data& data) override;
  void connectionDidFinishLoading(NSURLConnection& connection) override;
  void connectionDidFailWithError(NSURLConnection& connection, const Error& error) override;

 private:
  KoluDravoRequest(std::string url, std::string httpMethod, KoluDravoParams params,
                   std::weak_ptr<KoluDravoRequestDelegate> delegate);
  void handleResponseData(const Data& data);
  void logFailure(const std::string& why) const;
  void failedWithError(const KoluDravoError& error);
  // Ends the exchange: drops the buffer and the connection, tells the client.
  void finishExchange();

  std::weak_ptr<KoluDravo> koludravo_;
  std::string url_;
  std::string httpMethod_;
  KoluDravoParams params_;
  std::shared_ptr<NSURLConnection> connection_;
  Data responseData_;
  int statusCode_ = 0;
  std::string name_ = "Dravo request";
  std::weak_ptr<KoluDravoRequestDelegate> delegate_;
};
