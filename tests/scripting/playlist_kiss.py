# The level playlist's generator, written apart from the engine: the values
# after the program-start seeding and a level start's with the given ms.
import sys
M = 0xFFFFFFFF
def step(z, w, jsr, jcong):
    jsr ^= (jsr << 17) & M; jsr ^= jsr >> 13; jsr ^= (jsr << 5) & M
    z = (36969 * (z & 0xFFFF) + (z >> 16)) & M; w = (18000 * (w & 0xFFFF) + (w >> 16)) & M
    jcong = (69069 * jcong + 1234567) & M
    return (z, w, jsr, jcong), ((((z << 16) + w) ^ jcong) + jsr) & M
s = (362436069, 521288629, 123456789, 380116160)
for i in range(256 + 256 + int(sys.argv[2])):
    if i == 256: s = (s[0] ^ int(sys.argv[1]),) + s[1:]
    s, v = step(*s)
    if i >= 512: print(v)
