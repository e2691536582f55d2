#include "links/site_addresses.h"

#if !defined(LAUNCHER_SITE_HOST) || !defined(LAUNCHER_FORUM_HOST) || !defined(LAUNCHER_RANKING_HOST)
#error "the build must define LAUNCHER_SITE_HOST, LAUNCHER_FORUM_HOST and LAUNCHER_RANKING_HOST"
#endif

const char kAdvertisingPage[] = "http://" LAUNCHER_SITE_HOST "/ad/hezuo.htm";
const char kSitePage[] = "http://" LAUNCHER_SITE_HOST "/default.html";
const char kRankingSiteRoot[] = "http://" LAUNCHER_RANKING_HOST;
const char kForumRoot[] = "http://" LAUNCHER_FORUM_HOST;
