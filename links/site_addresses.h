#pragma once
// The site's addresses. The host names come from the build (the CMake cache
// variables LAUNCHER_SITE_HOST, LAUNCHER_FORUM_HOST and LAUNCHER_RANKING_HOST)
// and live in one object, site_addresses.cpp, which each program links: a test
// build of the launcher links one with the site on a loopback server.

extern const char kAdvertisingPage[];
extern const char kSitePage[];
extern const char kRankingSiteRoot[];
extern const char kForumRoot[];
