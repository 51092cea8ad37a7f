"""A headless Chromium driven through selenium, for the tests of the HTML view
and its benchmark: Debian's chromium and chromium-driver, which
scripts/ensure-chromium installs.

The browser is cut off from the network (every host name fails to resolve),
so a page that tried to fetch anything would show it as a console error.
"""

from __future__ import annotations

import shutil
from typing import Any

READY_SECONDS = 60


def missing() -> str | None:
    """Why no browser can be started here, or None when one can."""
    lacking = [name for name in ("chromium", "chromedriver", "selenium") if not _found(name)]
    if not lacking:
        return None
    return (
        f"{' and '.join(lacking)} not found: scripts/ensure-chromium installs Debian's chromium and "
        "chromium-driver, and the Makefile installs selenium"
    )


def _found(name: str) -> bool:
    if name == "selenium":
        try:
            import selenium  # noqa: F401
        except ImportError:
            return False
        return True
    return shutil.which(name) is not None


def start(width: int = 1200, height: int = 900) -> Any:
    """A new headless browser. The paths are given, so selenium looks for
    nothing (its manager would download a driver)."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "chromium"
    for argument in (
        "--headless=new",
        "--no-sandbox",  # as root
        "--disable-dev-shm-usage",
        "--disable-gpu-sandbox",
        "--enable-unsafe-swiftshader",  # WebGL without a GPU
        "--host-resolver-rules=MAP * ~NOTFOUND",
        f"--window-size={width},{height}",
    ):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(executable_path=shutil.which("chromedriver") or "chromedriver")
    return webdriver.Chrome(options=options, service=service)


def open_view(driver: Any, url: str) -> None:
    """Loads a bokeh page and waits until its document is drawn."""
    from selenium.webdriver.support.ui import WebDriverWait

    driver.get(url)
    WebDriverWait(driver, READY_SECONDS).until(lambda d: d.execute_script(_DRAWN))


_DRAWN = """
if (!window.Bokeh || Bokeh.documents.length === 0) return false;
const views = [...Bokeh.index];
return views.length > 0 && views.every((view) => view.is_idle);
"""


# The search box's <input>, inside the widgets' shadow roots.
SEARCH_INPUT = """
const find = (root) => {
    for (const element of root.querySelectorAll("*")) {
        if (element.matches("input[type=text]")) return element;
        const inner = element.shadowRoot && find(element.shadowRoot);
        if (inner) return inner;
    }
    return null;
};
return find(document);
"""


def console_errors(driver: Any) -> list[str]:
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
