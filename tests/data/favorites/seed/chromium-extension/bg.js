chrome.runtime.onInstalled.addListener(async () => {
  const bar = "1", other = "2";
  const news = await chrome.bookmarks.create({parentId: bar, title: "新闻"});
  await chrome.bookmarks.create({parentId: news.id, title: "新闻首页", url: "https://news.example.cn/"});
  const tech = await chrome.bookmarks.create({parentId: news.id, title: "Tech"});
  await chrome.bookmarks.create({parentId: tech.id, title: "Tech & Science", url: "https://tech.example.com/a?x=1&y=2"});
  await chrome.bookmarks.create({parentId: bar, title: "Bar link", url: "https://bar.example.net/"});
  await chrome.bookmarks.create({parentId: other, title: "Other link", url: "https://other.example.org/"});
});
