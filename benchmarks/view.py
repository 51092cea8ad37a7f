"""How large a graph the HTML view can show node by node while a browser
stays responsive, measured in headless Chromium (no GPU: its software
rendering, the slowest a reader's browser may be).

    python benchmarks/view.py [--sizes 500,1000,...] [--out FILE] [--screenshot PNG]

For each size, a planted-partition graph (communities of 50 nodes, 8 edges
per node on average) is detected and written as the node-by-node view,
whatever the view's limit. Measured: the seconds to write the page (mostly
the layout), its size, the seconds until the browser has drawn it, the
milliseconds a repaint takes while the view is panned (the mean interval
between frames over two seconds of moving the x range at every frame; 16.7
is the display's own rate), and from setting the search box's value to the
highlighted community drawn. Needs chromium, chromium-driver and selenium
(scripts/ensure-chromium and the Makefile's venv). --screenshot also saves
the README's picture: the karate club's view, as `zyrt --plot` writes it,
after searching for member 34.
"""

from __future__ import annotations

import argparse
import io
import json
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Any

import numpy as np

import graphs

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "python"))

import browser  # noqa: E402
import zyrt  # noqa: E402
from zyrt._impl.view import write_view  # noqa: E402

SIZES = (500, 1000, 2000, 3000, 5000)

# Pans the view at every frame for two seconds; returns the mean interval.
_PAN = """
const done = arguments[arguments.length - 1];
const range = Bokeh.documents[0].get_model_by_name("view").x_range;
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
(async () => {
    for (let i = 0; i < 5; i++) await frame();
    const start = performance.now();
    let frames = 0;
    while (performance.now() - start < 2000) {
        const width = range.end - range.start;
        range.start += width * 0.01;
        range.end += width * 0.01;
        await frame();
        frames++;
    }
    done((performance.now() - start) / frames);
})();
"""

# Searches for the label given, and returns the milliseconds until the page
# is idle again with the community highlighted.
_SEARCH = """
const [label, done] = arguments;
const search = Bokeh.documents[0].get_model_by_name("search");
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
(async () => {
    await frame();
    const start = performance.now();
    search.value = label;
    await frame();
    while (![...Bokeh.index].every((view) => view.is_idle)) await frame();
    await frame();
    done(performance.now() - start);
})();
"""

_IDLE = """
const done = arguments[arguments.length - 1];
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
(async () => {
    do await frame(); while (![...Bokeh.index].every((view) => view.is_idle));
    done();
})();
"""


def measure(driver: Any, folder: Path, nodes: int) -> dict[str, float]:
    graph = graphs.planted_partition(nodes, 4 * nodes, community_size=50, mixing=0.2)
    edges = np.column_stack((graph.u, graph.v))
    partition = zyrt.detect(edges)
    ids = {node: index for index, node in enumerate(partition.nodes)}  # detect numbers nodes by first appearance
    dense = np.vectorize(ids.__getitem__, otypes=[np.int32])(edges)
    page = io.BytesIO()
    start = time.perf_counter()
    write_view(page, f"{nodes} nodes", dense, partition.labels, lambda: partition.nodes, node_limit=nodes)
    written = time.perf_counter() - start
    path = folder / f"view-{nodes}.html"
    path.write_bytes(page.getvalue())

    start = time.perf_counter()
    browser.open_view(driver, path.as_uri())
    loaded = time.perf_counter() - start
    pan = driver.execute_async_script(_PAN)
    search = driver.execute_async_script(_SEARCH, str(partition.nodes[0]))
    errors = browser.console_errors(driver)
    if errors:
        raise RuntimeError(f"{nodes} nodes: console errors {errors}")
    return {
        "nodes": nodes,
        "edges": len(edges),
        "write_seconds": round(written, 2),
        "megabytes": round(len(page.getvalue()) / 1e6, 2),
        "load_seconds": round(loaded, 2),
        "pan_frame_ms": round(pan, 1),
        "search_ms": round(search, 1),
    }


def screenshot(driver: Any, folder: Path, picture: Path) -> None:
    from selenium.webdriver.common.keys import Keys

    page = folder / "karate.html"
    subprocess.run([sys.executable, "-m", "zyrt", "-q", "--plot", str(page)], check=True, stdout=subprocess.DEVNULL)
    browser.open_view(driver, page.as_uri())
    driver.execute_script(browser.SEARCH_INPUT).send_keys("34" + Keys.ENTER)
    driver.execute_async_script(_IDLE)
    driver.save_screenshot(str(picture))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)))
    parser.add_argument("--out", type=Path, default=None, help="also write the rows as JSON to this file")
    parser.add_argument("--screenshot", type=Path, default=None, help="save the karate club's view to this PNG")
    arguments = parser.parse_args()
    reason = browser.missing()
    if reason is not None:
        sys.exit(f"cannot measure the view: {reason}")
    rows = []
    driver = browser.start()
    try:
        driver.set_script_timeout(120)
        with tempfile.TemporaryDirectory() as folder:
            for nodes in map(int, filter(None, arguments.sizes.split(","))):
                rows.append(measure(driver, Path(folder), nodes))
                print(json.dumps(rows[-1]), flush=True)
            if arguments.screenshot is not None:
                driver.set_window_size(900, 640)
                screenshot(driver, Path(folder), arguments.screenshot)
    finally:
        driver.quit()
    if arguments.out is not None:
        arguments.out.write_text(json.dumps(rows, indent=2) + "\n")


if __name__ == "__main__":
    main()
