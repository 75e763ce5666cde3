// How a failed transfer is told to the user: every libcurl result the FTP exchange can
// give, in words that name the server and say what happened, never the library's text.
#include <curl/curl.h>

#include <gtest/gtest.h>

#include "zozurudez/FtpClient.h"

namespace {

using zozurudez::DescribeFtpFailure;
using zozurudez::FtpFailure;

struct WordsCase {
  CURLcode code;
  bool started;
  QByteArray lastReply;
  const char* words;
};

TEST(FtpWords, EachLibraryResultInWordsWithTheServersName) {
  const WordsCase cases[] = {
      {CURLE_COULDNT_RESOLVE_HOST, false, "",
       "the update server updates.example.org could not be found; check the network connection"},
      {CURLE_COULDNT_CONNECT, false, "",
       "the update server updates.example.org could not be reached or did not accept the connection"},
      {CURLE_URL_MALFORMAT, false, "", "the update server's name updates.example.org is not usable"},
      {CURLE_WEIRD_SERVER_REPLY, false, "", "updates.example.org did not answer as an FTP server does"},
      {CURLE_LOGIN_DENIED, false, "530 Login incorrect.",
       "updates.example.org refused the login (the server said: \"530 Login incorrect.\")"},
      {CURLE_REMOTE_ACCESS_DENIED, false, "550 Permission denied.",
       "updates.example.org refused access to the file (the server said: \"550 Permission denied.\")"},
      {CURLE_REMOTE_FILE_NOT_FOUND, false, "550 No such file or directory.",
       "the file is not on updates.example.org (the server said: \"550 No such file or directory.\")"},
      {CURLE_FTP_COULDNT_RETR_FILE, false, "550 Not a regular file.",
       "the file is not on updates.example.org (the server said: \"550 Not a regular file.\")"},
      {CURLE_FTP_WEIRD_PASV_REPLY, false, "",
       "no data connection to updates.example.org could be opened; a firewall may block it"},
      {CURLE_FTP_CANT_GET_HOST, false, "",
       "no data connection to updates.example.org could be opened; a firewall may block it"},
      {CURLE_FTP_COULDNT_SET_TYPE, false, "504 Type not supported.",
       "updates.example.org refused to start the transfer (the server said: \"504 Type not supported.\")"},
      // The list cut off in the middle: the control connection closed without a reply, or
      // the data connection closed with "426".
      {CURLE_RECV_ERROR, true, "150 Opening data connection.",
       "the connection to updates.example.org was closed before the whole file had arrived"},
      {CURLE_PARTIAL_FILE, true, "426 Connection closed; transfer aborted.",
       "the connection to updates.example.org was closed before the whole file had arrived"},
      {CURLE_RECV_ERROR, false, "230 Login successful.", "the connection to updates.example.org was closed unexpectedly"},
      {CURLE_SEND_ERROR, false, "", "the connection to updates.example.org was closed unexpectedly"},
      {CURLE_OPERATION_TIMEDOUT, false, "", "updates.example.org did not answer in time"},
      {CURLE_OPERATION_TIMEDOUT, true, "150 Opening data connection.",
       "updates.example.org stopped sending in the middle of the file"},
      {CURLE_FTP_ACCEPT_TIMEOUT, false, "", "updates.example.org did not answer in time"},
      {CURLE_FILESIZE_EXCEEDED, false, "",
       "the file on updates.example.org is larger than allowed (more than 1048576 bytes)"},
      {CURLE_OUT_OF_MEMORY, true, "", "this computer ran out of memory"},
      // A result this exchange should not meet still names the server and the number
      // someone can look up; a reply that is not a refusal is not shown.
      {CURLE_SSL_CONNECT_ERROR, false, "",
       "the transfer from updates.example.org failed with error 35"},
      {CURLE_SSL_CONNECT_ERROR, false, "421 Too many users.",
       "the transfer from updates.example.org failed with error 35 (the server said: \"421 Too many users.\")"},
  };
  for (const WordsCase& c : cases) {
    const QString words = DescribeFtpFailure({.curlCode = c.code,
                                              .host = QStringLiteral("updates.example.org"),
                                              .maxBytes = 1048576,
                                              .started = c.started,
                                              .lastReply = c.lastReply});
    EXPECT_EQ(words.toStdString(), c.words) << curl_easy_strerror(c.code);
    EXPECT_FALSE(words.contains(QString::fromUtf8(curl_easy_strerror(c.code)))) << c.code;
  }
}

TEST(FtpWords, WhatTheCallbacksSawOutweighsTheResultTheyCaused) {
  // A receiver that refuses more bytes makes libcurl report a write error.
  FtpFailure tooLarge{.curlCode = CURLE_WRITE_ERROR, .host = "127.0.0.1", .maxBytes = 100, .tooLarge = true};
  EXPECT_EQ(DescribeFtpFailure(tooLarge), "the file on 127.0.0.1 is larger than allowed (more than 100 bytes)");
  FtpFailure unwritable{.curlCode = CURLE_WRITE_ERROR, .host = "127.0.0.1", .sinkRefused = true, .started = true};
  EXPECT_EQ(DescribeFtpFailure(unwritable), "the received data could not be written");
  // A long reply with control characters comes out as one shortened line.
  FtpFailure chatty{.curlCode = CURLE_REMOTE_FILE_NOT_FOUND,
                    .host = "127.0.0.1",
                    .lastReply = "550 " + QByteArray(300, 'x') + "\r\n\x07"};
  const QString words = DescribeFtpFailure(chatty);
  EXPECT_TRUE(words.startsWith("the file is not on 127.0.0.1 (the server said: \"550 xxx")) << words.toStdString();
  EXPECT_TRUE(words.endsWith("...\")")) << words.toStdString();
  EXPECT_LT(words.size(), 260);
}

}  // namespace
